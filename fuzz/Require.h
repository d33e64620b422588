#pragma once

#include <cstdlib>
#include <iostream>

/// Makes a finding of an input that breaks the promise `what`.
inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::cerr << "Violated: " << what << '\n';
    std::abort();
}

#pragma once

namespace host {

/// From now on SIGINT and SIGTERM only ask for a stop, and a closed pipe is only a failed write.
void CatchSignals();

bool StopRequested();

}  // namespace host

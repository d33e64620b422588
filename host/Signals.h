#pragma once

namespace host {

/// From now on SIGINT, SIGTERM and SIGHUP (unless it is ignored, as under nohup) only ask for a
/// stop, and a closed pipe or a file over the size limit is only a failed write.
void CatchSignals();

bool StopRequested();

}  // namespace host

// The registration program's exit codes: what an installer tells its user from them.
#pragma once

namespace registration {

enum class ExitCode : int {
  kDone = 0,
  kUsage = 1,             // the command line is not one the program knows
  kNoServer = 2,          // no Configuration Server is registered
  kStoreNotReadable = 3,  // the master store could not be found or read
  kStoreNotWritable = 4,  // the master store could not be written
  kDriverFailed = 5,      // the driver DLL failed: load, its values, (un)registration
  kServerFailed = 6,      // any other failure of the Configuration Server's API
};

inline int ToInt(ExitCode code) { return static_cast<int>(code); }

}  // namespace registration

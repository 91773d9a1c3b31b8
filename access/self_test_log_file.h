// The self-test log: opened (created or emptied) when the session names one, and
// closed with the session. It offers the writing operations of every text log.
#pragma once

#include "access/text_log_file.h"

class LibrarySession;

class SelfTestLogFile : public TextLogFile {
 public:
  SelfTestLogFile() = default;
  explicit SelfTestLogFile(LibrarySession& session) : session_(&session) {}
  ~SelfTestLogFile() override;

 private:
  [[maybe_unused]] LibrarySession* session_ = nullptr;
};

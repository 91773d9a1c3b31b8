// The inherent life cycle of any driver built on this layer, as its callers see it.
#pragma once

#include <cstdint>
#include <string>

class LibInherent {
 public:
  virtual ~LibInherent() = default;

  virtual std::int32_t Close() = 0;
  virtual std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) = 0;
  virtual std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                  const std::string& optionString) = 0;
  virtual std::int32_t get_Initialized(bool* value) = 0;
};

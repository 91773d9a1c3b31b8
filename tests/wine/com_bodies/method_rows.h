// Every COM method of the driver as a client calls it, one row each: the interface that
// declares it, whether it answers before Initialize, the pointers it must refuse when
// null (in the order it checks them, with the names its message gives), what it
// returns, and how to call it. Written by hand from the interfaces, independently of the
// table the bodies are generated from, so that a missing or wrong body fails its row.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/wine/com_bodies/driver_session.h"

namespace com_bodies {

enum class Output { kNone, kFlag, kNumber, kReal, kText, kObject };

// The interfaces of one session: the driver object's and those of its channel CH1.
struct Calls {
  DriverInterfaces d;
  ChannelInterfaces c;
};

// The caller's variables of one call. Each starts with a value no correct call leaves
// in an [out, retval] it clears; pointer number `nullAt` (declaration order) goes null.
class CallArgs {
 public:
  static constexpr VARIANT_BOOL kFlagSentinel = 0x1234;
  static constexpr LONG kNumberSentinel = 0x5A5A5A5A;
  static constexpr double kRealSentinel = 12345.75;

  explicit CallArgs(int nullAt = -1);
  ~CallArgs();
  CallArgs(const CallArgs&) = delete;
  CallArgs& operator=(const CallArgs&) = delete;

  VARIANT_BOOL* Flag(int p) { return p == nullAt_ ? nullptr : &flag; }
  LONG* Number(int p) { return p == nullAt_ ? nullptr : &number; }
  template <class E>
  E* Enum(int p) {
    static_assert(sizeof(E) == sizeof(LONG), "enumerations are 32-bit");
    return reinterpret_cast<E*>(Number(p));
  }
  double* Real(int p) { return p == nullAt_ ? nullptr : &real; }
  BSTR* Text(int p) { return p == nullAt_ ? nullptr : &text; }
  template <class I>
  I** Object(int p) {
    return p == nullAt_ ? nullptr : reinterpret_cast<I**>(&object);
  }
  SAFEARRAY** Array(int p) { return p == nullAt_ ? nullptr : &array; }
  SAFEARRAY** Points(int p) { return p == nullAt_ ? nullptr : &points; }

  // The [out, retval] of the kind still holds what the caller put there.
  bool Untouched(Output kind) const;
  // The [out, retval] of the kind holds the cleared value (false, 0, 0.0, null).
  bool Cleared(Output kind) const;
  // The text the caller passed in is still there.
  bool TextKept() const { return text == passedText_; }

  VARIANT_BOOL flag = kFlagSentinel;
  LONG number = kNumberSentinel;
  double real = kRealSentinel;
  BSTR text;
  IUnknown* object;
  SAFEARRAY* array = nullptr;
  SAFEARRAY* points = nullptr;  // two preset points, lower bound 0

  // A BSTR argument the driver may free and replace ([in, out]); else the caller frees it.
  bool textGivenAway = false;

 private:
  int nullAt_;
  BSTR passedText_;
};

struct MethodRow {
  const char* interfaceName;  // the declaring interface: its IID is in error information
  const IID* iid;
  const char* method;
  bool exempt;                        // answers before Initialize
  std::vector<const char*> nullable;  // null-pointer names, in the order they are checked
  Output output;                      // the [out, retval], if any
  HRESULT simulated;                  // after Initialize in simulation
  bool readsCard;                     // fails once the card is gone from its slot
  bool textInOut;                     // its BSTR pointer is [in, out]
  std::function<HRESULT(Calls&, CallArgs&)> call;
  HRESULT beforeInitialize = S_OK;  // of an exempt row

  std::string Name() const { return std::string(interfaceName) + "_" + method; }
};

const std::vector<MethodRow>& DriverRows();
const std::vector<MethodRow>& ChannelRows();

}  // namespace com_bodies

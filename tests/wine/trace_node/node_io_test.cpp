// Every message-based I/O helper of a node, in one table: with an I/O object that records
// its calls, and with none (this driver's case), where each helper must end with GetIO's
// failure and call nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tests/wine/trace_node/node_doubles.h"

using namespace trace_test;

namespace {

// One helper call and the exact records it must leave in RecordingIo. The helper name is more than
// a label: the step test below picks out the ReadStringKeepSetting rows by the start of it.
struct Row {
  const char* helper;
  std::function<HRESULT(IoNode&)> call;
  std::vector<std::string> calls;  // what the I/O object is asked, in order
};

// Shows up as the 2 in the records of the formatted calls, which hold the number of arguments and
// not their values.
const IoArgumentList kTwoArguments(2);
// These variables are at file scope because the row lambdas capture nothing and need somewhere to
// put results. Their values carry over from row to row, so a test that looks at results should use
// its own variables or set them first.
std::uint8_t byteValue;
std::int16_t int16Value;
std::int32_t int32Value;
float singleValue;
double doubleValue;
std::string text;
// The 3 is part of the expected record of TransferCountedString, "CountedText(abc,%#$Cs,4,3,2)".
// It survives the other rows because RecordingIo never writes through a count pointer.
std::int32_t count = 3;
char data[16];

// Sets the type tag only; a caller that needs a value puts it in afterwards. The refusal test
// passes such variants without one, since there the type alone decides.
VARIANT Variant(VARTYPE type) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = type;
  return v;
}

// The table is built on the first call and then shared by the tests. The arrays it uses are static
// so that lambdas without captures can name them and the pointers stay valid.
const std::vector<Row>& Rows() {
  static const double doubles[2] = {1, 2};
  static const std::int32_t int32s[2] = {1, 2};
  static const std::int16_t int16s[2] = {1, 2};
  static const std::uint8_t bytes[2] = {1, 2};
  // Shared by all array rows and kept for the whole run, so no row may destroy it or clear a
  // variant that refers to it.
  static SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 2);
  // Must come after array, whose pointer it copies when it is initialized.
  static VARIANT arrayVariant = [] {
    VARIANT v = Variant(VT_ARRAY | VT_R8);
    V_ARRAY(&v) = array;
    return v;
  }();
  // With VT_BYREF the variant holds the address of the array pointer, one level more than
  // arrayVariant. Both must lead to the same record, so the helper has to follow the extra step.
  static VARIANT arrayByReference = [] {
    VARIANT v = Variant(VT_ARRAY | VT_R8 | VT_BYREF);
    V_ARRAYREF(&v) = &array;
    return v;
  }();
  // The last number in a record is mostly the row's 700, or -2 where the helper is given none.
  // Some helpers use both: QueryResponse writes with -2 and reads with 700, while QueryFormatted
  // passes 700 to all three of its steps.
  static const std::vector<Row> rows = {
      {"IoOpen", [](IoNode& n) { return n.IoOpen("TCPIP::h::INSTR", nullptr, nullptr, nullptr); },
       {"Open(TCPIP::h::INSTR)"}},
      {"IoClose", [](IoNode& n) { return n.IoClose(); }, {"Close()"}},
      {"WriteCommandFormatted", [](IoNode& n) { return n.WriteCommandFormatted(0, kTwoArguments); },
       {"FormattedWrite(command,CMD?,2,-2)", "Flush(end,-2)"}},
      {"WriteCommandText", [](IoNode& n) { return n.WriteCommandText(); }, {"WriteText(command,CMD?,end,-2)"}},
      {"WriteQueryFormatted", [](IoNode& n) { return n.WriteQueryFormatted(0, kTwoArguments); },
       {"FormattedWrite(query,CMD?,2,-2)", "Flush(end,-2)"}},
      {"WriteQueryText", [](IoNode& n) { return n.WriteQueryText(); }, {"WriteText(query,CMD?,end,-2)"}},
      {"QueryFormatted", [](IoNode& n) { return n.QueryFormatted(700, kTwoArguments); },
       {"FormattedWrite(query,CMD?,2,700)", "Flush(end,700)", "FormattedRead(%d,2,700)"}},
      {"IoClear", [](IoNode& n) { return n.IoClear(); }, {"Clear()"}},
      {"IoReadStatusByte", [](IoNode& n) { return n.IoReadStatusByte(&int32Value); }, {"ReadStatusByte()"}},
      {"IoSetInteger", [](IoNode& n) { return n.IoSetInteger(9); }, {"SetInteger(9)"}},
      {"IoGetInteger", [](IoNode& n) { return n.IoGetInteger(&int32Value); }, {"GetInteger()"}},
      {"QueryResponse", [](IoNode& n) { return n.QueryResponse(nullptr, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadResponse(700)"}},
      {"QueryString", [](IoNode& n) { return n.QueryString(&text, 5, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadText(700)"}},
      {"QueryByte", [](IoNode& n) { return n.QueryByte(&byteValue, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadByte(end,700)"}},
      {"QueryInt16", [](IoNode& n) { return n.QueryInt16(&int16Value, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadInt16(end,700)"}},
      {"QueryInt32", [](IoNode& n) { return n.QueryInt32(&int32Value, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadInt32(end,700)"}},
      {"QuerySingle", [](IoNode& n) { return n.QuerySingle(&singleValue, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadSingle(end,700)"}},
      {"QueryDouble", [](IoNode& n) { return n.QueryDouble(&doubleValue, 700); },
       {"WriteText(query,CMD?,end,-2)", "ReadDouble(end,700)"}},
      {"Printf", [](IoNode& n) { return n.Printf("FMT %d", kTwoArguments); },
       {"FormattedWrite(command,FMT %d,2,-2)", "Flush(end,-2)"}},
      {"PrintfQuery", [](IoNode& n) { return n.PrintfQuery("FMT?", kTwoArguments); },
       {"FormattedWrite(query,FMT?,2,-2)", "Flush(end,-2)"}},
      {"TransferCountedString", [](IoNode& n) { return n.TransferCountedString("abc", 2, &count, 4); },
       {"CountedText(abc,%#$Cs,4,3,2)"}},
      {"QueryByteValue", [](IoNode& n) { return n.QueryByteValue("B?", &byteValue, 700); },
       {"QueryByte:B?(end,700)"}},
      {"QueryInt16Value", [](IoNode& n) { return n.QueryInt16Value("S?", &int16Value, 700); },
       {"QueryInt16:S?(end,700)"}},
      {"QueryInt32Value", [](IoNode& n) { return n.QueryInt32Value("I?", &int32Value, 700); },
       {"QueryInt32:I?(end,700)"}},
      {"QuerySingleValue", [](IoNode& n) { return n.QuerySingleValue("F?", &singleValue, 700); },
       {"QuerySingle:F?(end,700)"}},
      {"QueryDoubleValue", [](IoNode& n) { return n.QueryDoubleValue("D?", &doubleValue, 700); },
       {"QueryDouble:D?(end,700)"}},
      {"QueryfString", [](IoNode& n) { return n.QueryfString("Q?", &text, 9, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadText(-2)"}},
      {"QueryfByte", [](IoNode& n) { return n.QueryfByte("Q?", &byteValue, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadByte(end,-2)"}},
      {"QueryfInt16", [](IoNode& n) { return n.QueryfInt16("Q?", &int16Value, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadInt16(end,-2)"}},
      {"QueryfInt32", [](IoNode& n) { return n.QueryfInt32("Q?", &int32Value, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadInt32(end,-2)"}},
      {"QueryfSingle", [](IoNode& n) { return n.QueryfSingle("Q?", &singleValue, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadSingle(end,-2)"}},
      {"QueryfDouble", [](IoNode& n) { return n.QueryfDouble("Q?", &doubleValue, kTwoArguments); },
       {"FormattedWrite(query,Q?,2,-2)", "Flush(end,-2)", "ReadDouble(end,-2)"}},
      {"CountedTransferC", [](IoNode& n) { return n.CountedTransferC(data, 8, 700); },
       {"CountedTransferC(8,end,700)"}},
      {"ReadStringKeepSetting(false)", [](IoNode& n) { return n.ReadStringKeepSetting(&text, 0, 700, false); },
       {"GetTextSetting()", "SetTextSetting()", "ReadText(700)", "SetTextSetting(\n)"}},
      {"ReadStringKeepSetting(true)", [](IoNode& n) { return n.ReadStringKeepSetting(&text, 0, 700, true); },
       {"ReadText(700)"}},
      {"CountedTransferCEx", [](IoNode& n) { return n.CountedTransferCEx(data, 8, 3, 700); },
       {"CountedTransferCEx(8,3,end,700)"}},
      {"CountedTransferA", [](IoNode& n) { return n.CountedTransferA(data, 8, 700); },
       {"CountedTransferA(8,0,end,700)"}},
      {"WriteText", [](IoNode& n) { return n.WriteText("*CLS", 700); }, {"WriteText(command,*CLS,end,700)"}},
      {"CountedTransferAEx", [](IoNode& n) { return n.CountedTransferAEx(data, 8, 3, 700); },
       {"CountedTransferA(8,3,end,700)"}},
      {"CountedTransferB", [](IoNode& n) { return n.CountedTransferB(data, 8, 700); },
       {"CountedTransferB(8,0,end,700)"}},
      {"WriteQueryTextString", [](IoNode& n) { return n.WriteQueryTextString("*IDN?", 700); },
       {"WriteText(query,*IDN?,end,700)"}},
      {"CountedTransferBEx", [](IoNode& n) { return n.CountedTransferBEx(data, 8, 3, 700); },
       {"CountedTransferB(8,3,end,700)"}},
      {"WriteTextEnd", [](IoNode& n) { return n.WriteTextEnd("X", false, 700); }, {"WriteText(command,X,noend,700)"}},
      {"WriteVariant(VT_UI1)", [](IoNode& n) {
         VARIANT v = Variant(VT_UI1);
         // Above 127, so a byte treated as signed would be recorded as -56 instead of 200.
         V_UI1(&v) = 200;
         return n.WriteVariant(v, 0, true, 700);
       }, {"WriteByte(200,end,700)"}},
      {"WriteVariant(VT_I2)", [](IoNode& n) {
         VARIANT v = Variant(VT_I2);
         // Negative, so a value treated as unsigned would show as 65534.
         V_I2(&v) = -2;
         return n.WriteVariant(v, 0, true, 700);
       }, {"WriteInt16(-2,end,700)"}},
      {"WriteVariant(VT_I4)", [](IoNode& n) {
         VARIANT v = Variant(VT_I4);
         V_I4(&v) = -4;
         // The one WriteVariant row that passes false, so that the flag is seen to reach the I/O
         // object as "noend".
         return n.WriteVariant(v, 0, false, 700);
       }, {"WriteInt32(-4,noend,700)"}},
      {"WriteVariant(VT_R4)", [](IoNode& n) {
         VARIANT v = Variant(VT_R4);
         // 0.5 is exact in binary and prints as 0.500000 whether it is held as float or double;
         // the name WriteSingle is what proves the type.
         V_R4(&v) = 0.5f;
         return n.WriteVariant(v, 0, true, 700);
       }, {"WriteSingle(0.500000,end,700)"}},
      {"WriteVariant(VT_R8)", [](IoNode& n) {
         VARIANT v = Variant(VT_R8);
         V_R8(&v) = 1.5;
         return n.WriteVariant(v, 0, true, 700);
       }, {"WriteDouble(1.500000,end,700)"}},
      {"WriteByte", [](IoNode& n) { return n.WriteByte(7, true, 700); }, {"WriteByte(7,end,700)"}},
      {"WriteInt32", [](IoNode& n) { return n.WriteInt32(-7, true, 700); }, {"WriteInt32(-7,end,700)"}},
      {"WriteDouble", [](IoNode& n) { return n.WriteDouble(2.5, true, 700); }, {"WriteDouble(2.500000,end,700)"}},
      {"WriteArrayVariantA", [](IoNode& n) { return n.WriteArrayVariantA(arrayVariant, true, 700); },
       {"WriteArrayA:array(-1,end,700)"}},
      {"WriteArrayVariantA(by reference)", [](IoNode& n) { return n.WriteArrayVariantA(arrayByReference, true, 700); },
       {"WriteArrayA:array(-1,end,700)"}},
      {"WriteArrayA(array)", [](IoNode& n) { return n.WriteArrayA(array, true, 700); },
       {"WriteArrayA:array(-1,end,700)"}},
      {"WriteArrayA(double)", [](IoNode& n) { return n.WriteArrayA(doubles, 2, true, 700); },
       {"WriteArrayA:double(2,end,700)"}},
      {"WriteArrayA(int32)", [](IoNode& n) { return n.WriteArrayA(int32s, 2, true, 700); },
       {"WriteArrayA:int32(2,end,700)"}},
      {"WriteArrayA(int16)", [](IoNode& n) { return n.WriteArrayA(int16s, 2, true, 700); },
       {"WriteArrayA:int16(2,end,700)"}},
      {"WriteArrayVariantB", [](IoNode& n) { return n.WriteArrayVariantB(arrayVariant, false, 700); },
       {"WriteArrayB:array(-1,noend,700)"}},
      {"WriteArrayB(array)", [](IoNode& n) { return n.WriteArrayB(array, true, 700); },
       {"WriteArrayB:array(-1,end,700)"}},
      {"WriteArrayB(double)", [](IoNode& n) { return n.WriteArrayB(doubles, 2, true, 700); },
       {"WriteArrayB:double(2,end,700)"}},
      {"WriteArrayB(int32)", [](IoNode& n) { return n.WriteArrayB(int32s, 2, true, 700); },
       {"WriteArrayB:int32(2,end,700)"}},
      {"WriteArrayB(int16)", [](IoNode& n) { return n.WriteArrayB(int16s, 2, true, 700); },
       {"WriteArrayB:int16(2,end,700)"}},
      {"WriteArrayB(byte)", [](IoNode& n) { return n.WriteArrayB(bytes, 2, true, 700); },
       {"WriteArrayB:byte(2,end,700)"}},
      {"ReadResponse", [](IoNode& n) { return n.ReadResponse(nullptr, 700); }, {"ReadResponse(700)"}},
      {"ReadString", [](IoNode& n) { return n.ReadString(&text, 700); }, {"ReadText(700)"}},
      {"ReadDoubleVariant", [](IoNode& n) {
         // Starts empty because setting the type is the helper's work. A double owns no memory, so
         // nothing has to be cleared afterwards.
         VARIANT v = Variant(VT_EMPTY);
         return n.ReadDoubleVariant(0, &v, true, 700);
       }, {"ReadDouble(end,700)"}},
      {"ReadByte", [](IoNode& n) { return n.ReadByte(&byteValue, true, 700); }, {"ReadByte(end,700)"}},
      {"ReadInt32", [](IoNode& n) { return n.ReadInt32(&int32Value, false, 700); }, {"ReadInt32(noend,700)"}},
      {"ReadDouble", [](IoNode& n) { return n.ReadDouble(&doubleValue, true, 700); }, {"ReadDouble(end,700)"}},
      {"ReadArrayA(VT_UI1)", [](IoNode& n) { return n.ReadArrayA(VT_UI1, 9, data); }, {"ReadArrayA(0,9)"}},
      {"ReadArrayA(VT_I2)", [](IoNode& n) { return n.ReadArrayA(VT_I2, 9, data); }, {"ReadArrayA(1,9)"}},
      {"ReadArrayA(VT_I4)", [](IoNode& n) { return n.ReadArrayA(VT_I4, 9, data); }, {"ReadArrayA(2,9)"}},
      {"ReadArrayA(VT_R4)", [](IoNode& n) { return n.ReadArrayA(VT_R4, 9, data); }, {"ReadArrayA(4,9)"}},
      {"ReadArrayA(VT_R8)", [](IoNode& n) { return n.ReadArrayA(VT_R8, 9, data); }, {"ReadArrayA(5,9)"}},
      {"ReadArrayA(VT_BSTR)", [](IoNode& n) { return n.ReadArrayA(VT_BSTR, 9, data); }, {"ReadArrayA(6,9)"}},
      {"ReadArrayVariantA", [](IoNode& n) {
         VARIANT v = Variant(VT_EMPTY);
         // The element type is turned into a code: VT_R8 becomes 5 here, as in the ReadArrayA rows
         // above, where VT_UI1 gives 0, VT_I2 1, VT_I4 2, VT_R4 4 and VT_BSTR 6.
         const HRESULT hr = n.ReadArrayVariantA(VT_R8, 9, &v, 4);
         // Frees the array that RecordingIo created for this call, which is why the result is kept
         // in hr instead of being returned directly. Without an I/O object there is no array.
         VariantClear(&v);
         return hr;
       }, {"ReadArrayA:new(5,9,4)"}},
      {"ReadArrayA(double)", [](IoNode& n) { return n.ReadArrayA(&doubleValue, &count, 700); },
       {"ReadArrayA:double(700)"}},
      {"ReadArrayA(int32)", [](IoNode& n) { return n.ReadArrayA(&int32Value, &count, 700); },
       {"ReadArrayA:int32(700)"}},
      {"ReadArrayA(int16)", [](IoNode& n) { return n.ReadArrayA(&int16Value, &count, 700); },
       {"ReadArrayA:int16(700)"}},
      {"ReadArrayA(byte)", [](IoNode& n) { return n.ReadArrayA(&byteValue, &count, 700); },
       {"ReadArrayA:byte(700)"}},
      {"ReadArrayB(VT_R4)", [](IoNode& n) { return n.ReadArrayB(VT_R4, 9, data); }, {"ReadArrayB(4,9)"}},
      {"ReadArrayVariantB", [](IoNode& n) {
         VARIANT v = Variant(VT_EMPTY);
         // VT_I4 becomes code 2, the same code as in the A family.
         const HRESULT hr = n.ReadArrayVariantB(VT_I4, 9, &v, 4);
         VariantClear(&v);
         return hr;
       }, {"ReadArrayB:new(2,9,4)"}},
      {"ReadArrayB(double)", [](IoNode& n) { return n.ReadArrayB(&doubleValue, &count, 700); },
       {"ReadArrayB:double(700)"}},
      {"ReadArrayB(int32)", [](IoNode& n) { return n.ReadArrayB(&int32Value, &count, 700); },
       {"ReadArrayB:int32(700)"}},
      {"ReadArrayB(int16)", [](IoNode& n) { return n.ReadArrayB(&int16Value, &count, 700); },
       {"ReadArrayB:int16(700)"}},
      {"FlushWrite", [](IoNode& n) { return n.FlushWrite(false, 700); }, {"Flush(noend,700)"}},
      {"IoSetInteger2", [](IoNode& n) { return n.IoSetInteger2(4); }, {"SetInteger2(4)"}},
      {"FlushBuffers(16)", [](IoNode& n) { return n.FlushBuffers(16, 700); }, {"FlushBuffers(0,700)"}},
      {"FlushBuffers(32)", [](IoNode& n) { return n.FlushBuffers(32, 700); }, {"FlushBuffers(1,700)"}},
      {"FlushBuffers(48)", [](IoNode& n) { return n.FlushBuffers(48, 700); }, {"FlushBuffers(2,700)"}},
      {"QueryBool", [](IoNode& n) {
         // QueryBool reads its answer as text, as the ReadText record shows. That is why the tests
         // that expect success queue "1, ON" and do not rely on the number the object answers
         // with.
         VARIANT_BOOL value = 5;
         return n.QueryBool(&value, 700);
       }, {"WriteText(query,CMD?,end,-2)", "ReadText(700)"}},
  };
  return rows;
}

}  // namespace

// Checks the result, the exact order of the calls and that the I/O object was requested once, even
// by helpers that take several steps.
TEST(NodeIo, EveryHelperHandsItsWorkToTheIoObject) {
  for (const Row& row : Rows()) {
    // A new object for each row, so the record starts empty and the queued text is still there. It
    // is declared before the node, which keeps a bare pointer to it.
    RecordingIo io;
    io.texts = {"1, ON"};
    IoNode node(&io);
    // EXPECT lets the loop go on after a mismatch, so one run lists every helper that fails, by
    // name.
    EXPECT_EQ(row.call(node), S_OK) << row.helper;
    EXPECT_EQ(io.calls, row.calls) << row.helper;
    EXPECT_EQ(node.getIoCalls, 1) << row.helper;
  }
}

TEST(NodeIo, WithoutAnIoObjectEveryHelperEndsWithGetIosFailure) {
  for (const Row& row : Rows()) {
    // Built without an I/O object, so GetIO fails with kIoNotAvailable.
    IoNode node;
    EXPECT_EQ(row.call(node), kIoNotAvailable) << row.helper;
    // Exactly one request: a helper neither tries again nor gives up before asking.
    EXPECT_EQ(node.getIoCalls, 1) << row.helper;
    // The failure is only passed back; the helper adds no report of its own to it.
    EXPECT_TRUE(node.reporter.reports.empty()) << row.helper;
  }
}

// Lets each call of each row fail in turn. For QueryFormatted, step 1 is the Flush: two calls are
// recorded and FormattedRead must not follow.
TEST(NodeIo, EachStepsFailureEndsTheHelperAtOnce) {
  for (const Row& row : Rows()) {
    for (int step = 0; step < static_cast<int>(row.calls.size()); ++step) {
      // These rows go on after a failed read to put the text setting back, so the count of step +
      // 1 would not hold for them.
      if (std::string(row.helper).rfind("ReadStringKeepSetting", 0) == 0) continue;  // below
      // Created anew for every step, because failAt counts from the first call the object
      // receives.
      RecordingIo io;
      io.texts = {"1, ON"};
      io.failAt = step;
      IoNode node(&io);
      EXPECT_EQ(row.call(node), RecordingIo::kFailure) << row.helper << " step " << step;
      // The failing call is itself recorded, so a helper that stops at index step leaves step + 1
      // entries.
      EXPECT_EQ(io.calls.size(), static_cast<std::size_t>(step + 1)) << row.helper << " step " << step;
    }
  }
}

// With false as the last argument the calls are: 0 get the setting, 1 replace it, 2 read, 3 put
// the old one back. The last one has to run although the read failed.
TEST(NodeIo, TextSettingGoesBackEvenAfterAFailedRead) {
  RecordingIo io;
  io.failAt = 2;  // the read
  IoNode node(&io);
  // The read's failure is the result; the successful restore after it must not hide it.
  EXPECT_EQ(node.ReadStringKeepSetting(&text, 0, 700, false), RecordingIo::kFailure);
  // Call 1 had replaced the setting, so finding the newline again proves that call 3 took place.
  EXPECT_EQ(io.textSetting, "\n");
}

// The two families differ: VT_BSTR is accepted by ReadArrayA in the table above but refused by
// ReadArrayB here. FlushBuffers accepts 16, 32 and 48 there, handed on as 0, 1 and 2, and refuses
// 0 and 64.
TEST(NodeIo, TypesAndMasksOutsideTheListsAreRefusedBeforeGetIo) {
  const std::vector<std::pair<const char*, std::function<HRESULT(IoNode&)>>> refused = {
      {"WriteVariant(VT_BSTR)", [](IoNode& n) { return n.WriteVariant(Variant(VT_BSTR), 0, true, 1); }},
      {"WriteVariant(VT_UI4)", [](IoNode& n) { return n.WriteVariant(Variant(VT_UI4), 0, true, 1); }},
      {"WriteArrayVariantA(no array)", [](IoNode& n) { return n.WriteArrayVariantA(Variant(VT_R8), true, 1); }},
      {"WriteArrayVariantB(no array)", [](IoNode& n) { return n.WriteArrayVariantB(Variant(VT_EMPTY), true, 1); }},
      {"ReadArrayA(VT_UI4)", [](IoNode& n) { return n.ReadArrayA(VT_UI4, 0, data); }},
      {"ReadArrayB(VT_BSTR)", [](IoNode& n) { return n.ReadArrayB(VT_BSTR, 0, data); }},
      {"ReadArrayVariantA(VT_VARIANT)", [](IoNode& n) { return n.ReadArrayVariantA(VT_VARIANT, 0, nullptr, 0); }},
      {"ReadArrayVariantB(VT_BSTR)", [](IoNode& n) { return n.ReadArrayVariantB(VT_BSTR, 0, nullptr, 0); }},
      {"FlushBuffers(0)", [](IoNode& n) { return n.FlushBuffers(0, 1); }},
      {"FlushBuffers(64)", [](IoNode& n) { return n.FlushBuffers(64, 1); }},
      {"QueryBool(null)", [](IoNode& n) { return n.QueryBool(nullptr, 1); }},
  };
  for (const auto& [name, call] : refused) {
    RecordingIo io;
    IoNode node(&io);
    // Only the null pointer gives E_POINTER. The name is made a std::string because comparing two
    // char pointers would compare addresses, not text.
    const HRESULT expected = std::string(name) == "QueryBool(null)" ? E_POINTER : E_INVALIDARG;
    EXPECT_EQ(call(node), expected) << name;
    // The I/O object is available here, so a count of 0 shows that the argument is checked before
    // GetIO is called.
    EXPECT_EQ(node.getIoCalls, 0) << name;
    EXPECT_TRUE(io.calls.empty()) << name;
  }
}

TEST(NodeIo, ResultsReachTheCallersVariables) {
  RecordingIo io;
  // Exact in binary, so the values can be compared with EXPECT_EQ, and not a whole number, so a
  // detour through an integer would be noticed.
  io.number = 1.25;
  IoNode node(&io);
  std::int32_t status = 0;
  ASSERT_EQ(node.IoReadStatusByte(&status), S_OK);
  EXPECT_EQ(status, -2);  // the 16-bit status byte sign-extended
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(node.ReadDoubleVariant(0, &v, true, 1), S_OK);
  EXPECT_EQ(V_VT(&v), VT_R8);
  EXPECT_EQ(V_R8(&v), 1.25);
  // The null check applies even though the I/O object would have answered.
  EXPECT_EQ(node.ReadDoubleVariant(0, nullptr, true, 1), E_POINTER);
  // v still holds the double from above. That owns nothing, so it can be overwritten without
  // clearing it first.
  ASSERT_EQ(node.ReadArrayVariantA(VT_R8, 0, &v, 0), S_OK);
  EXPECT_EQ(V_VT(&v), VT_ARRAY | VT_R8);
  // Destroys the array that the I/O object made and the variant now owns.
  VariantClear(&v);
  node.ClearFormats();
  // The reads above are still in the record; without this, index 0 would be the status byte call.
  io.calls.clear();
  node.WriteCommandText();
  // at() throws if nothing was recorded, so a helper that wrote nothing fails the test instead of
  // causing an invalid access.
  EXPECT_EQ(io.calls.at(0), "WriteText(command,,end,-2)");  // no format: the empty text
}

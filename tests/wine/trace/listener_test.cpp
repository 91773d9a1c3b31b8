// Trace listeners: classes registered under the trace-listener category in the prefix's
// registry (removed again after the test), served by class objects of this process.
#include <comcat.h>

#include <mutex>
#include <thread>

#include "framework/trace_listener_category.h"
#include "tests/wine/trace/recording_listener.h"
#include "tests/wine/trace/trace_fixture.h"

using namespace trace_test;

namespace {

using Event = ListenerEvent;
using Factory = RecordingListenerFactory;

// {0B6E2E0A-6F0C-4D57-9F43-2C1E8D7A5B11}, {..12} mute, {..13} registered but never served.
constexpr CLSID kListenerClass = {0x0b6e2e0a, 0x6f0c, 0x4d57, {0x9f, 0x43, 0x2c, 0x1e, 0x8d, 0x7a, 0x5b, 0x11}};
constexpr CLSID kMuteClass = {0x0b6e2e0a, 0x6f0c, 0x4d57, {0x9f, 0x43, 0x2c, 0x1e, 0x8d, 0x7a, 0x5b, 0x12}};
constexpr CLSID kMissingClass = {0x0b6e2e0a, 0x6f0c, 0x4d57, {0x9f, 0x43, 0x2c, 0x1e, 0x8d, 0x7a, 0x5b, 0x13}};

// The path is relative to HKEY_CLASSES_ROOT, with the GUID in its braced form. That form takes 38
// characters and a terminator, so 64 leaves room.
std::wstring ClassKey(const CLSID& clsid) {
  wchar_t text[64];
  StringFromGUID2(clsid, text, 64);
  return std::wstring(L"CLSID\\") + text;
}

// Any failure to open counts as absent, including a refused access. The key is opened only to
// learn the result and is closed at once.
bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Prepares three classes under the listener category: one that records, one that is mute and one
// that has a registration but no class object. Listeners are found through the registry and
// created by class objects of this process, so no DLL is needed. TearDown undoes the steps in
// reverse order.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threads that some tests start join the same multithreaded apartment, so the class
    // objects registered here can serve them too.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::wstring categoryKey = L"Component Categories\\{7199B80B-B70A-47EB-A282-B8A20C3E8A34}";
    // Has to be read before RegisterCategories below creates the key; TearDown uses it to leave
    // alone a category that was there already.
    categoryExisted_ = KeyExists(HKEY_CLASSES_ROOT, categoryKey);
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                               reinterpret_cast<void**>(&registrar_)),
              S_OK);
    CATEGORYINFO info = {kTraceListenerCategory, 0x409, L"Trace listeners"};
    registrar_->RegisterCategories(1, &info);
    CATID category[] = {kTraceListenerCategory};
    // All three classes enter the category, but only the first two get a class object below.
    // kMissingClass is therefore found in the category and then cannot be created.
    for (const CLSID* clsid : {&kListenerClass, &kMuteClass, &kMissingClass}) {
      ASSERT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*clsid)));
      ASSERT_EQ(registrar_->RegisterClassImplCategories(*clsid, 1, category), S_OK);
    }
    ASSERT_EQ(CoRegisterClassObject(kListenerClass, &listenerFactory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies_[0]),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(kMuteClass, &muteFactory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies_[1]),
              S_OK);
    // The events are reached through a shared accessor and not held by the fixture, so those of an
    // earlier test must go first.
    ListenerEvents::Get().Clear();
  }
  // gtest runs this even after a failed SetUp, so cookies and registrar_ may still be zero or null
  // and are tested before use.
  void TearDown() override {
    for (DWORD cookie : cookies_) {
      if (cookie) CoRevokeClassObject(cookie);
    }
    if (registrar_) {
      CATID category[] = {kTraceListenerCategory};
      for (const CLSID* clsid : {&kListenerClass, &kMuteClass, &kMissingClass}) {
        registrar_->UnRegisterClassImplCategories(*clsid, 1, category);
        // Unregistering takes the category off the class but can leave the class's own key behind,
        // so the whole key is deleted.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(*clsid).c_str());
      }
      if (!categoryExisted_) registrar_->UnRegisterCategories(1, category);
      // The interface must be released before CoUninitialize, which may unload the code behind it.
      registrar_->Release();
    }
    CoUninitialize();
  }

  std::vector<Event> Events() { return ListenerEvents::Get().All(); }

  ScratchFolder folder_;
  ICatRegister* registrar_ = nullptr;
  bool categoryExisted_ = false;
  // The factories are members, not heap objects, so COM's registrations must end before the
  // fixture is destroyed. TearDown revokes them while both still exist. The flag makes the second
  // one's listeners mute.
  Factory listenerFactory_{false};
  Factory muteFactory_{true};
  DWORD cookies_[2] = {};
};

// Makes one top-level call with a second call nested in its body. The result is a single record
// whose children are a Parameter, the inner Method, an HRESULT and an Execution. The nullptr marks
// the end of a parameter list.
HRESULT TraceSave(CTraceWriter* writer) {
  return TracedCall(writer, "IQORBRTDSimulatorCalibration", "Save",
                    {new CTraceParameter("Password"), nullptr}, [&] {
                      return TracedCall(writer, "IIviDriverOperation", "get_Cache", {nullptr},
                                        [] { return S_OK; });
                    });
}

}  // namespace

TEST_F(ListenerTest, EachTopLevelRecordReachesTheListenerOnce) {
  CTraceWriter writer;
  ASSERT_EQ(writer.AddCategoryListeners(), S_OK);
  EXPECT_EQ(writer.GetListenerCount(), 2u);  // the mute one is kept; the unserved one is skipped
  OpenTrace(writer, "listened");
  TraceSave(&writer);
  TraceSave(&writer);
  // The writer is closed before the file is read, so that the file is complete when the records
  // are looked for in it.
  writer.Close();
  const std::vector<Event> received = Events();
  // Two calls with one nested call each make four methods but two events: the nested ones arrive
  // inside their outer record, and the mute listener adds none.
  ASSERT_EQ(received.size(), 2u);
  const std::string file = ReadFile(folder_.File(L"listened.xml"));
  for (const Event& e : received) {
    EXPECT_EQ(e.processId, GetCurrentProcessId());
    EXPECT_EQ(e.baseName, L"QORBRTDSimulator");
    EXPECT_EQ(e.kind, 1);
    // The first record's text starts with its own tag, not with the end of the root's.
    EXPECT_EQ(e.text.rfind("<Method Name=\"Save\"", 0), 0u) << e.text;
    const mini_xml::Document record = ParseTrace(e.text);
    EXPECT_EQ(record.root.children.at(1).name, "Method");  // the nested call inside it
    EXPECT_NE(file.find(e.text), std::string::npos);       // the same text as in the file
  }
}

TEST_F(ListenerTest, ListenersAreRebuiltNotPiledUpAndReleasedWithTheWriter) {
  {
    CTraceWriter writer;
    // Each call must replace the listeners of the one before. If they piled up, five calls with
    // two listeners each would leave 10.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(writer.AddCategoryListeners(), S_OK);
    EXPECT_EQ(writer.GetListenerCount(), 2u);
    EXPECT_EQ(RecordingListener::Live().load(), 2);
    OpenTrace(writer, "rebuilt");
    TraceSave(&writer);
    // One traced call gives one event, which shows that a listener from an earlier round does not
    // still receive records.
    EXPECT_EQ(Events().size(), 1u);
  }
  // The inner block has destroyed the writer by now, and that must have released both listeners.
  EXPECT_EQ(RecordingListener::Live().load(), 0);
}

// The category's classes are kept between starts, so a registration that changes in
// between must still be seen by the next start, also when the previous start ran on a
// thread that has ended since.
TEST_F(ListenerTest, ARegistrationChangedBetweenTwoStartsIsSeenByTheSecond) {
  CATID category[] = {kTraceListenerCategory};
  // Runs a whole start on a thread of its own and waits for it to end, so the captured count is
  // set before it is read. A failed start gives 0, which no expected count equals.
  const auto countOnThread = [] {
    std::size_t count = 0;
    std::thread([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      {
        // The inner braces destroy the writer, and with it its listeners, before this thread
        // leaves COM.
        CTraceWriter writer;
        if (writer.AddCategoryListeners() == S_OK) count = writer.GetListenerCount();
      }
      CoUninitialize();
    }).join();
    return count;
  };
  CTraceWriter writer;
  const auto count = [&] {
    EXPECT_EQ(writer.AddCategoryListeners(), S_OK);
    return writer.GetListenerCount();
  };
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(count(), 2u);
  ASSERT_EQ(registrar_->UnRegisterClassImplCategories(kMuteClass, 1, category), S_OK);
  // The same writer is used throughout. Without the mute class one listener remains; the class is
  // then put back, and a second writer on a short-lived thread must count 2 again.
  EXPECT_EQ(count(), 1u);
  ASSERT_EQ(registrar_->RegisterClassImplCategories(kMuteClass, 1, category), S_OK);
  EXPECT_EQ(countOnThread(), 2u);
  ASSERT_EQ(registrar_->UnRegisterClassImplCategories(kListenerClass, 1, category), S_OK);
  // The most recent start ran on the thread that has now ended. This change came after it and must
  // still be noticed, which leaves the mute class as the one listener.
  EXPECT_EQ(count(), 1u);
  ASSERT_EQ(registrar_->RegisterClassImplCategories(kListenerClass, 1, category), S_OK);
  EXPECT_EQ(count(), 2u);
}

TEST_F(ListenerTest, ThePasswordNeverReachesAListener) {
  CTraceWriter writer;
  writer.AddCategoryListeners();
  OpenTrace(writer, "secret");
  TraceSave(&writer);
  writer.Close();
  const std::vector<Event> received = Events();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].text.find(std::string("Value=\"") + CTraceParameter::kPasswordMask + "\""),
            std::string::npos);
  // The mask is all there is: the record holds no number where the password stood.
  const mini_xml::Document record = ParseTrace(received[0].text);
  // The Parameter may be the first or the second child, so the code looks at the first one's name
  // to choose.
  const mini_xml::Element& parameter = record.root.children.at(0).name == "Parameter"
                                           ? record.root.children.at(0)
                                           : record.root.children.at(1);
  EXPECT_EQ(Attr(parameter, "Value"), CTraceParameter::kPasswordMask);
}

TEST_F(ListenerTest, TwoThreadsEachRecordWholeToTheListener) {
  CTraceWriter writer;
  writer.AddCategoryListeners();
  OpenTrace(writer, "threads");
  auto work = [&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Two threads with 50 calls each give the 100 events expected below.
    for (int i = 0; i < 50; ++i) TraceSave(&writer);
    CoUninitialize();
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  writer.Close();
  const std::vector<Event> received = Events();
  ASSERT_EQ(received.size(), 100u);
  for (const Event& e : received) {
    const mini_xml::Document record = ParseTrace(e.text);
    // Were the threads' output mixed, a record would fail to parse or would carry children of the
    // other thread's call. Four children mean that each nested call stayed in its own outer
    // record.
    EXPECT_EQ(record.root.children.size(), 4u);  // Parameter, nested Method, HRESULT, Execution
  }
}

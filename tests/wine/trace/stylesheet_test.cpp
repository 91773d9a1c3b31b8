// Where the stylesheet is found and how its line is written. The IVI root folder is set in
// the prefix's registry for the test and put back after it.
#include "tests/wine/trace/registry_value.h"
#include "tests/wine/trace/trace_fixture.h"

using namespace trace_test;

namespace {

// Checks which stylesheet path a trace writer resolves and whether the trace file then carries an
// xml-stylesheet instruction. The fixture points the IVI root value at a scratch folder; each test
// lays out subfolders of Components, and StylesheetLine writes a whole trace and returns the
// instruction it finds. The path and the line are checked apart, because a path is resolved even
// when no file is there.
constexpr wchar_t kCompany[] = L"Norvane Instruments Corporation";  // the driver's version block

// folder_ is declared before root_, so the folder exists when the constructor body uses its path,
// and the registry is restored before the folder is deleted.
class StylesheetTest : public ::testing::Test {
 protected:
  StylesheetTest() : root_(HKEY_LOCAL_MACHINE, L"SOFTWARE\\IVI", L"IviStandardRootDir") {
    root_.Set(folder_.Path());
    // CreateDirectoryW makes one level only, so Components must exist before Folder() can add to
    // it.
    CreateDirectoryW(folder_.File(L"Components").c_str(), nullptr);
  }
  std::wstring Folder(const wchar_t* name) {
    const std::wstring path = folder_.File(L"Components\\") + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }
  // The stylesheet instruction of a trace opened with the transform, or "" when none.
  std::string StylesheetLine(const std::string& transform, std::wstring* resolved) {
    // The transform is set before the trace is opened, and the file is read only after Close, when
    // the root element has been ended and the document can be parsed.
    CTraceWriter writer;
    writer.SetTransform(transform);
    OpenTrace(writer, "styled");
    *resolved = writer.GetTransform();
    writer.Close();
    const mini_xml::Document d = ParseTrace(ReadFile(folder_.File(L"styled.xml")));
    for (const auto& pi : d.processingInstructions) {
      if (pi.first == "xml-stylesheet") return pi.second;
    }
    return "";
  }
  static std::string Uri(const std::wstring& path) {
    std::string uri = "file:///";
    for (wchar_t c : path) {
      if (c == L'\\') uri += '/';
      else if (c == L' ') uri += "%20";
      else uri += static_cast<char>(c);
    }
    return uri;
  }

  ScratchFolder folder_;
  ScopedRegistryValue root_;
};

}  // namespace

// An empty transform stands for the file name trace.xslt.
TEST_F(StylesheetTest, FoundInTheCompanyFolder) {
  const std::wstring company = Folder(kCompany);
  WriteFileText(company + L"\\trace.xslt", "<x/>");
  std::wstring resolved;
  EXPECT_EQ(StylesheetLine("", &resolved),
            "type=\"text/xsl\" href=\"" + Uri(company + L"\\trace.xslt") + "\"");
  EXPECT_EQ(resolved, company + L"\\trace.xslt");
}

// An IVI root written as REG_EXPAND_SZ is the folder its environment references name.
TEST_F(StylesheetTest, AnExpandableRootIsExpanded) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"QORB_TEST_IVI_ROOT", folder_.Path().c_str()));
  // Replaces the plain string set by the fixture. What root_ puts back was saved before either
  // Set, so the original still returns.
  root_.Set(L"%QORB_TEST_IVI_ROOT%", REG_EXPAND_SZ);
  const std::wstring company = Folder(kCompany);
  WriteFileText(company + L"\\trace.xslt", "<x/>");
  std::wstring resolved;
  EXPECT_EQ(StylesheetLine("", &resolved), "type=\"text/xsl\" href=\"" + Uri(company + L"\\trace.xslt") + "\"");
  EXPECT_EQ(resolved, company + L"\\trace.xslt");
  SetEnvironmentVariableW(L"QORB_TEST_IVI_ROOT", nullptr);
}

// The company folder is never created here, which is what makes the search move on. The bare name
// "my" gets the .xslt extension.
TEST_F(StylesheetTest, VendorFolderWhenTheCompanyHasNone) {
  const std::wstring vendor = Folder(L"Tessaly Works");
  WriteFileText(vendor + L"\\my.xslt", "<x/>");
  std::wstring resolved;
  EXPECT_EQ(StylesheetLine("my", &resolved), "type=\"text/xsl\" href=\"" + Uri(vendor + L"\\my.xslt") + "\"");
}

// The folder's existence decides the choice, not the file's: the company folder wins though it is
// empty, and the file in the other folder is not used.
TEST_F(StylesheetTest, CompanyFolderWithoutTheFileGivesNoLine) {
  const std::wstring company = Folder(kCompany);
  WriteFileText(Folder(L"Tessaly Works") + L"\\trace.xslt", "<x/>");
  std::wstring resolved;
  EXPECT_EQ(StylesheetLine("", &resolved), "");
  EXPECT_EQ(resolved, company + L"\\trace.xslt");
}

TEST_F(StylesheetTest, NamesWithAnExtensionAndPathsWithAFolder) {
  const std::wstring company = Folder(kCompany);
  WriteFileText(company + L"\\my.xsl", "<x/>");
  std::wstring resolved;
  EXPECT_NE(StylesheetLine("my.xsl", &resolved), "");
  EXPECT_EQ(resolved, company + L"\\my.xsl");
  // A folder part: used as it is, never looked up.
  const std::wstring own = folder_.File(L"own style & more.xslt");
  WriteFileText(own, "<x/>");
  // Uri() leaves & and % alone, so the expected name is spelled with %26 already in it.
  EXPECT_EQ(StylesheetLine(Narrow(own), &resolved),
            "type=\"text/xsl\" href=\"" + Uri(folder_.File(L"own style %26 more.xslt")) + "\"");
  EXPECT_EQ(resolved, own);
  EXPECT_EQ(StylesheetLine(Narrow(folder_.File(L"missing.xslt")), &resolved), "");
}

// With the value gone the path has no root in front. The scratch folder is current and its
// Components holds no subfolder, so no file is found and no line is written.
TEST_F(StylesheetTest, WithoutAnIviRootTheComponentsFolderIsRelative) {
  root_.Remove();
  std::wstring resolved;
  EXPECT_EQ(StylesheetLine("", &resolved), "");
  EXPECT_EQ(resolved, L"Components\\Tessaly Works\\trace.xslt");
}

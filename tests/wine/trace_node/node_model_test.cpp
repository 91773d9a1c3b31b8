// Model questions of a node and the reading of boolean responses.
#include <gtest/gtest.h>

#include "tests/wine/trace_node/node_doubles.h"

using namespace trace_test;

// Checks how an IoNode answers questions about its model and how it turns a boolean response into
// a VARIANT_BOOL. The first two tests call the node's methods directly, with no I/O object. The
// later ones go through ReadBool or QueryBool, with a RecordingIo that supplies queued texts and
// logs its calls, or with none at all.
TEST(NodeModel, ModelQueries) {
  const struct {
    const char* model;
    bool initialized;
    bool supported, inDefaultFamily, isCurrent;
  } cases[] = {
      {"qm3300_4251", true, true, true, true},
      {"qm3300-4251", true, false, false, false},  // the card's own spelling is not a key
      {"qm3300_4251", false, false, false, false},
      {"QM3300_4251", true, false, false, false},
  };
  for (const auto& c : cases) {
    // A fresh node for each row keeps one row's model and initialized flag from leaking into the
    // next.
    IoNode node;
    node.model = c.model;
    node.initialized = c.initialized;
    EXPECT_EQ(node.IsModelSupported(), c.supported) << c.model << c.initialized;
    EXPECT_EQ(node.IsCurrentModelInFamily("DefaultFamily"), c.inDefaultFamily) << c.model << c.initialized;
    EXPECT_EQ(node.IsCurrentModel("qm3300_4251"), c.isCurrent) << c.model << c.initialized;
  }
  IoNode node;
  node.initialized = false;  // no initialized check here
  EXPECT_TRUE(node.IsModelInFamily("qm3300_4251", "DefaultFamily"));
  EXPECT_FALSE(node.IsModelInFamily("qm3300-4251", "DefaultFamily"));
  EXPECT_FALSE(node.IsModelInFamily("qm3300_4251", "NoSuchFamily"));
}

TEST(NodeModel, ParseBoolString) {
  IoNode node;
  // 3 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so it shows whether the parser wrote to
  // the output.
  VARIANT_BOOL value = 3;
  EXPECT_TRUE(node.ParseBoolString(" 1, ON ", &value));
  EXPECT_EQ(value, VARIANT_TRUE);
  EXPECT_TRUE(node.ParseBoolString("0, OFF", &value));
  EXPECT_EQ(value, VARIANT_FALSE);
  value = 3;
  // The text must match exactly inside: a missing space after the comma or a lower-case word
  // fails, although outer blanks, as in " 1, ON ", are accepted. A failed parse leaves the output
  // as it was.
  EXPECT_FALSE(node.ParseBoolString("1,ON", &value));
  EXPECT_FALSE(node.ParseBoolString("1, on", &value));
  EXPECT_EQ(value, 3);
}

TEST(NodeModel, ReadBoolReadsOneResponseAndParsesIt) {
  RecordingIo io;
  io.texts = {"0, OFF"};
  IoNode node(&io);
  VARIANT_BOOL value = VARIANT_TRUE;
  EXPECT_EQ(node.ReadBool(&value, 900), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  // One read means one query write followed by one text read, and the caller's 900 reaches
  // ReadText unchanged.
  EXPECT_EQ(io.calls, (std::vector<std::string>{"WriteText(query,CMD?,end,-2)", "ReadText(900)"}));
  EXPECT_EQ(node.ReadBool(nullptr, 900), E_POINTER);
}

TEST(NodeModel, UnrecognisedBooleanResponseIsAnUnexpectedResponse) {
  RecordingIo io;
  io.texts = {"2"};
  IoNode node(&io);
  // Differs from the reporter's default E_FAIL, so the check below proves that ReadBool returns
  // the reporter's answer.
  node.reporter.result = static_cast<HRESULT>(0x80047059);
  VARIANT_BOOL value = 0;
  EXPECT_EQ(node.ReadBool(&value, 900), static_cast<HRESULT>(0x80047059));
  ASSERT_EQ(node.reporter.reports.size(), 1u);
  EXPECT_EQ(node.reporter.reports[0],
            "ReportUnexpectedResponse(Method IQORBRTDSimulatorChannel.Enabled received unrecognized string '2'.)");
}

TEST(NodeModel, ReadBoolWithoutAnIoObjectFailsLikeGetIo) {
  IoNode node;
  // Starts as true so that the clearing is visible.
  VARIANT_BOOL value = VARIANT_TRUE;
  EXPECT_EQ(node.QueryBool(&value, 900), kIoNotAvailable);
  EXPECT_EQ(value, VARIANT_FALSE);  // cleared first
}

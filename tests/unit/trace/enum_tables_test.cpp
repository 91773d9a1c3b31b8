/*
 * Checks the tables that translate between command texts and enum values, and the model and family
 * names that select a table. A converter is built from a null-terminated list of tables, each made
 * for a model, a family or, with an empty name, for every other model. Parse and Format first pick
 * the table by model name and then look up the text or value in it. The order of the list and
 * KeepExisting decide which table a model ends up with.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/portable/enum_command_converter.h"
#include "framework/portable/model_family_table.h"
#include "framework/portable/variant_bool_enum_table.h"

namespace {

using Table = CEnumCommand<std::int16_t>;

// A table that never keeps an existing one: a family table then replaces a model's.
class ReplacingTable : public Table {
 public:
  using Table::Table;
  bool KeepExisting(const CModelBasedType&) const override { return false; }
};

// The marker keeps a failed Format apart from one that succeeds with an empty text, which a value
// without texts gives.
std::string FormatOf(const IEnumCommandConverter& c, const std::string& model, std::int32_t value) {
  std::string text;
  return c.Format(model, value, &text) ? text : "(none)";
}

}  // namespace

TEST(EnumTables, ModelFamilyTableHoldsTheOneModel) {
  const ModelFamilyTable& t = ModelFamilyTable::Instance();
  EXPECT_TRUE(t.IsModel("qm3300_4251"));
  // Names match exactly, so a hyphen for the underscore or a change of case makes a different,
  // unknown model.
  EXPECT_FALSE(t.IsModel("qm3300-4251"));
  EXPECT_FALSE(t.IsModel("QM3300_4251"));
  EXPECT_TRUE(t.IsFamily("DefaultFamily"));
  EXPECT_TRUE(t.IsModelInFamily("qm3300_4251", "DefaultFamily"));
  EXPECT_FALSE(t.IsModelInFamily("qm3300-4251", "DefaultFamily"));
  EXPECT_FALSE(t.IsModelInFamily("qm3300_4251", "OtherFamily"));
  EXPECT_EQ(t.FamilyOf("qm3300_4251"), "DefaultFamily");
}

TEST(EnumTables, PairWithoutFamilyEntersOnlyTheModelMap) {
  const ModelFamilyTable t(std::vector<ModelFamilyTable::Pair>{{"a", "F"}, {"b", ""}});
  EXPECT_TRUE(t.IsModel("b"));
  EXPECT_FALSE(t.IsFamily(""));
  EXPECT_EQ(t.ModelsOf("F")->size(), 1u);
}

TEST(EnumTables, VariantBoolParseAndFormat) {
  const IEnumCommandConverter& c = VariantBoolEnumTable();
  const struct {
    const char* text;
    bool ok;
    std::int32_t value;
  } parses[] = {
      {"1, ON", true, -1},      {"  1, ON \t\r\n", true, -1}, {"0, OFF", true, 0},
      {"1,ON", false, 0},       {"1, on", false, 0},          {"", false, 0},
      {"2", false, 0},          {"1, ON, 1", false, 0},
  };
  for (const auto& p : parses) {
    // The start value 77 is no valid result, so a failed Parse that wrote anything would show.
    std::int32_t value = 77;
    EXPECT_EQ(c.Parse("qm3300_4251", p.text, &value), p.ok) << p.text;
    EXPECT_EQ(value, p.ok ? p.value : 77) << "written only on success: " << p.text;
  }
  EXPECT_EQ(FormatOf(c, "qm3300_4251", -1), "1, ON");
  // Both 1 and -1 format as ON, but parsing ON gives only -1, so 1 does not survive a round trip.
  EXPECT_EQ(FormatOf(c, "qm3300_4251", 1), "1, ON");
  EXPECT_EQ(FormatOf(c, "any model at all", 0), "0, OFF");
  EXPECT_EQ(FormatOf(c, "", 2), "(none)");
  // Values beyond 16 bits do not wrap onto a value that has a text.
  EXPECT_EQ(FormatOf(c, "", 65536), "(none)");
  // Cut to 16 bits, 65535 would become -1 and read as ON, while 65536 would become 0 and read as
  // OFF.
  EXPECT_EQ(FormatOf(c, "", 65535), "(none)");
  EXPECT_EQ(FormatOf(c, "", -65536), "(none)");
  // The longest text is "0, OFF" with 6 characters.
  EXPECT_EQ(c.GetMaxCommandLength(), 6);
}

TEST(EnumTables, ConverterByTypeName) {
  // Addresses are compared, so the lookup must return the one shared table. Case is ignored, but
  // the whole name has to match.
  EXPECT_EQ(GetEnumCommandConverter("VARIANT_BOOL"), &VariantBoolEnumTable());
  EXPECT_EQ(GetEnumCommandConverter("variant_bool"), &VariantBoolEnumTable());
  EXPECT_EQ(GetEnumCommandConverter("QORBRTDSimulatorModeEnum"), nullptr);
  EXPECT_EQ(GetEnumCommandConverter("VARIANT_BOOLX"), nullptr);
  EXPECT_EQ(GetEnumCommandConverter(""), nullptr);
}

TEST(EnumTables, BoolResponses) {
  std::int16_t value = 5;
  EXPECT_TRUE(ParseBoolResponse("qm3300_4251", " 1, ON ", &value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(ParseBoolResponse("", "0, OFF", &value));
  EXPECT_EQ(value, 0);
  value = 5;
  EXPECT_FALSE(ParseBoolResponse("", "2", &value));
  EXPECT_EQ(value, 5);
}

TEST(EnumTables, ModelFamilyAndEveryModelTables) {
  // Per model and family, with and without KeepExisting, in both orders.
  const CEnumCommandConverter<std::int16_t> modelThenFamily(
      {new Table("qm3300_4251", {{1, {"MODEL"}}}), new Table("DefaultFamily", {{1, {"FAMILY"}}}),
       new Table("", {{1, {"ANY"}}}), nullptr});
  EXPECT_EQ(FormatOf(modelThenFamily, "qm3300_4251", 1), "MODEL");  // kept over the family's
  EXPECT_EQ(FormatOf(modelThenFamily, "other", 1), "ANY");

  const CEnumCommandConverter<std::int16_t> familyThenModel(
      {new Table("DefaultFamily", {{1, {"FAMILY"}}}), new Table("qm3300_4251", {{1, {"MODEL"}}}), nullptr});
  EXPECT_EQ(FormatOf(familyThenModel, "qm3300_4251", 1), "MODEL");  // a model's table replaces
  EXPECT_EQ(FormatOf(familyThenModel, "other", 1), "(none)");       // no "" table: none

  const CEnumCommandConverter<std::int16_t> replacing(
      {new Table("qm3300_4251", {{1, {"MODEL"}}}), new ReplacingTable("DefaultFamily", {{1, {"FAMILY"}}}),
       nullptr});
  // Here the family table does not keep what is there, so it overwrites the model's earlier one.
  EXPECT_EQ(FormatOf(replacing, "qm3300_4251", 1), "FAMILY");

  // A name that is neither model nor family is never found (but still owned).
  const CEnumCommandConverter<std::int16_t> unknown({new Table("nosuch", {{1, {"X"}}}), nullptr});
  EXPECT_EQ(FormatOf(unknown, "nosuch", 1), "(none)");
  // The unreachable table still counts towards the longest command, here "X" with length 1.
  EXPECT_EQ(unknown.GetMaxCommandLength(), 1);

  std::int32_t value = 0;
  EXPECT_TRUE(familyThenModel.Parse("qm3300_4251", "MODEL", &value));
  EXPECT_EQ(value, 1);
  // Replacing swaps the whole table, so the family's text can no longer be parsed for this model.
  EXPECT_FALSE(familyThenModel.Parse("qm3300_4251", "FAMILY", &value));
  EXPECT_FALSE(familyThenModel.Parse("qm3300-4251", "MODEL", &value));
}

TEST(EnumTables, SharedTextsAndEmptyEntries) {
  const CEnumCommandConverter<std::int16_t> c(
      {new Table("", {{1, {"A", "ALPHA"}}, {2, {"A"}}, {3, {}}}), nullptr});
  std::int32_t value = 0;
  ASSERT_TRUE(c.Parse("m", "A", &value));
  // Value 1 also lists "A", and it still formats as "A" below, so parsing that text back gives 2.
  EXPECT_EQ(value, 2);  // the later entry wins a shared text
  ASSERT_TRUE(c.Parse("m", "ALPHA", &value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(FormatOf(c, "m", 1), "A");
  EXPECT_EQ(FormatOf(c, "m", 3), "");
  EXPECT_EQ(c.GetMaxCommandLength(), 5);
  // A list with only the terminator is valid: nothing is found and the longest command is 0.
  const CEnumCommandConverter<std::int16_t> empty({nullptr});
  EXPECT_EQ(empty.GetMaxCommandLength(), 0);
  EXPECT_EQ(FormatOf(empty, "m", 1), "(none)");
}

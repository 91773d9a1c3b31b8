// Which instrument models this driver knows and the family each belongs to. One static
// instance, built on first use and only read afterwards, so any thread may ask it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ModelFamilyTable {
 public:
  struct Pair {
    const char* model;
    const char* family;  // empty: the model belongs to no family
  };

  // Names compare exactly (case-sensitive).
  explicit ModelFamilyTable(const std::vector<Pair>& pairs);

  static const ModelFamilyTable& Instance();

  bool IsModel(const std::string& model) const { return familyOfModel_.count(model) != 0; }
  bool IsFamily(const std::string& family) const { return modelsOfFamily_.count(family) != 0; }
  // The models of a family; null when the family is not in the table.
  const std::set<std::string>* ModelsOf(const std::string& family) const;
  // The family of a model; empty when the model is unknown or has none.
  std::string FamilyOf(const std::string& model) const;
  bool IsModelInFamily(const std::string& model, const std::string& family) const;

 private:
  std::map<std::string, std::set<std::string>> modelsOfFamily_;
  std::map<std::string, std::string> familyOfModel_;
};

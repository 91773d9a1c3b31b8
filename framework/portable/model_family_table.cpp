#include "framework/portable/model_family_table.h"

ModelFamilyTable::ModelFamilyTable(const std::vector<Pair>& pairs) {
  for (const Pair& pair : pairs) {
    const std::string family = pair.family ? pair.family : "";
    familyOfModel_[pair.model] = family;
    if (!family.empty()) modelsOfFamily_[family].insert(pair.model);
  }
}

const ModelFamilyTable& ModelFamilyTable::Instance() {
  // The driver's one model. Its key is written with an underscore, as the driver's default
  // model is, so the model the card reports ("qm3300-4251") is not found here.
  static const ModelFamilyTable table(std::vector<Pair>{{"qm3300_4251", "DefaultFamily"}});
  return table;
}

const std::set<std::string>* ModelFamilyTable::ModelsOf(const std::string& family) const {
  const auto found = modelsOfFamily_.find(family);
  return found == modelsOfFamily_.end() ? nullptr : &found->second;
}

std::string ModelFamilyTable::FamilyOf(const std::string& model) const {
  const auto found = familyOfModel_.find(model);
  return found == familyOfModel_.end() ? std::string() : found->second;
}

bool ModelFamilyTable::IsModelInFamily(const std::string& model, const std::string& family) const {
  const std::set<std::string>* models = ModelsOf(family);
  return models != nullptr && models->count(model) != 0;
}

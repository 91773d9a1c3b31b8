// Model name -> table, filled from tables entered for a model, a family or every model.
// The map owns every table handed to Add, entered or not.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/portable/model_family_table.h"

template <class Table>
class CModelBasedMap {
 public:
  CModelBasedMap() = default;
  virtual ~CModelBasedMap() = default;
  CModelBasedMap(const CModelBasedMap&) = delete;
  CModelBasedMap& operator=(const CModelBasedMap&) = delete;

  // Takes the tables in order up to the first null; the map owns each of them.
  void Add(std::initializer_list<Table*> tables) {
    for (Table* table : tables) {
      if (table == nullptr) break;
      owned_.emplace_back(table);
      Enter(table);
    }
  }

  // The table of exactly that model, else the table for every model, else none.
  const Table* Lookup(const std::string& model) const {
    auto found = byModel_.find(model);
    if (found == byModel_.end()) found = byModel_.find(std::string());
    return found == byModel_.end() ? nullptr : found->second;
  }

  const std::vector<std::unique_ptr<Table>>& Tables() const { return owned_; }

 private:
  void Enter(Table* table) {
    const std::string& name = table->GetModelOrFamily();
    const ModelFamilyTable& models = ModelFamilyTable::Instance();
    if (name.empty() || models.IsModel(name)) {
      byModel_[name] = table;
      return;
    }
    const std::set<std::string>* family = models.ModelsOf(name);
    if (family == nullptr) return;  // neither a model nor a family: kept, never found
    for (const std::string& model : *family) {
      auto existing = byModel_.find(model);
      if (existing != byModel_.end() && table->KeepExisting(*existing->second)) continue;
      byModel_[model] = table;
    }
  }

  std::unordered_map<std::string, Table*> byModel_;
  std::vector<std::unique_ptr<Table>> owned_;
};

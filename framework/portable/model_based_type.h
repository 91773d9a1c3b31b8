// Base of the tables that hold per-model data: each is entered for one model, one family
// of models or, with an empty name, every model.
#pragma once

#include <string>
#include <utility>

class CModelBasedType {
 public:
  explicit CModelBasedType(std::string modelOrFamily) : modelOrFamily_(std::move(modelOrFamily)) {}
  virtual ~CModelBasedType() = default;
  CModelBasedType(const CModelBasedType&) = delete;
  CModelBasedType& operator=(const CModelBasedType&) = delete;

  // Asked when this table is entered for a family and a model of it already has a table:
  // true keeps that existing table (a model's own table wins over its family's).
  virtual bool KeepExisting(const CModelBasedType& existing) const { return true; }

  const std::string& GetModelOrFamily() const { return modelOrFamily_; }

 private:
  std::string modelOrFamily_;
};

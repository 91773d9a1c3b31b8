// The neutral-locale entry of a type library registered for a locale of its own.
//
// The system's registration names the library's file under its own locale alone,
// TypeLib\{library}\<major>.<minor>\<locale>\<platform>, and a lookup for another
// locale does not find it there. The type-library marshaler looks libraries up for
// the neutral locale, so without a neutral entry the library's interfaces do not
// marshal between apartments; and clients on machines with other regional settings
// meet "Library not registered". The entry ...\<major>.<minor>\0\<platform> beside
// the library's own names the same file for all of them.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

class TypeLibNeutralLocaleKey {
 public:
  // classes: the classes root the library is registered below (not owned).
  TypeLibNeutralLocaleKey(HKEY classes, const TLIBATTR& library);

  // Writes the entry naming `file`. A library of the neutral locale gets that entry
  // from its own registration, so nothing is written for it. An entry that names
  // another file that exists belongs to another installation and is left as it is
  // (Remove would otherwise take it away later); one that names this file, a file that
  // does not exist (NamesMissingFile: it serves no one, and the marshaler would fail on
  // it) or nothing is written afresh. A write that fails takes back the keys it made
  // (ComCreatedRegistryKeys), and no key that was there before.
  HRESULT Write(const std::wstring& file) const;

  // Removes the entry when it names the file `file` names, however either is spelled
  // (NamesSameFile), or when it names nothing at all (a key without its text, which no
  // lookup can use, whoever left it), then its locale key when nothing is left in it.
  // An entry that names another file belongs to another installation and stays.
  HRESULT Remove(const std::wstring& file) const;

  // After the system's unregistration and Remove: removes the version key when it names
  // no file any more (only the library's name, FLAGS, HELPDIR and empty keys are left in
  // it), as the system itself does once a library's last locale key is gone; then the
  // library's key when nothing is left in it. The system keeps the version key while
  // another locale's key is in it, or when it could not find the library's file.
  HRESULT RemoveUnusedVersion() const;

 private:
  bool Neutral() const { return locale_ == LOCALE_NEUTRAL; }
  // The entry names a file that exists, and not the one `file` names.
  bool NamesAnotherExistingFile(const std::wstring& file) const;

  HKEY classes_;
  LCID locale_;
  std::wstring libraryKey_;  // TypeLib\{library}
  std::wstring versionKey_;  // ...\<major>.<minor>, hexadecimal as the system writes it
  std::wstring localeKey_;   // ...\0
  std::wstring entryKey_;    // ...\<platform>; empty for a platform with no name
};

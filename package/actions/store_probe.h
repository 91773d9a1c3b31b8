// Whether the master Configuration Store can be read, asked of the Configuration Server
// through its published names alone (IDispatch), so that the answer is the same with the
// real server and with this project's stand-in: the store class made, its MasterLocation
// read and deserialized. Nothing is written.
#pragma once
#include <string>

namespace qorb_setup {

// Empty when the store reads; otherwise what failed, with its HRESULT and text.
std::wstring master_store_problem();

}  // namespace qorb_setup

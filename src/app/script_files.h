#pragma once
// Where the scripts of kestrel's own are found: a path as given, or a name in the scripts folder
// of the configuration (~/.config/kestrel/scripts), with or without its ".lua".

#include <string>
#include <vector>

namespace kestrel {

// The file `name` names: itself where it exists, else the scripts folder's NAME or NAME.lua;
// as given when none exists (loading it then says so). Made absolute.
std::string script_path(const std::string& name, const std::string& scripts_dir);

// The names of the folder's scripts (*.lua, without it), sorted.
std::vector<std::string> scripts_in(const std::string& scripts_dir);

}  // namespace kestrel

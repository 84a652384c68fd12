#pragma once
// kestrel's configuration file (TOML, by default $XDG_CONFIG_HOME/kestrel/config.toml or
// ~/.config/kestrel/config.toml): a [default] table whose settings every run starts from and
// named profiles, [profile.NAME], each a line with its setup file and settings. A profile's
// settings stand over [default]'s, and the command line's options over both.
//
// Each key's value is checked as the file is read and kept in the form its option takes on the
// command line, so that a profile is a layer of option defaults. An error (TOML that does not
// parse, a key kestrel does not know, a value of the wrong type or out of range) names the
// file, line and column.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

struct ProfileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Profile {
    std::string name;  // "default" for [default]
    // Key (as in the file: "j2", "baud", "setup_file") to its value in the option's form.
    std::map<std::string, std::string> values;

    const std::string* value(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
};

struct ProfileBook {
    std::string file;  // the file read; empty when there was none
    Profile defaults{"default", {}};
    std::vector<Profile> profiles;  // in the file's order

    const Profile* find(const std::string& name) const;
    // The settings of a run of `name` (none: [default] alone): the profile's over [default]'s.
    Profile layer(const std::string* name) const;
};

// The configuration file kestrel reads when --config names none.
std::string default_config_path();

// Reads `path`; a file that does not exist gives an empty book unless `must_exist`. Throws
// ProfileError with "FILE:LINE:COLUMN: what" (or "FILE: what") for the user.
ProfileBook read_profile_book(const std::string& path, bool must_exist);

}  // namespace kestrel

// A module library opened with dlopen and reached through its three exported functions
// alone: CreateInstance, GetIcon and GetID. Only gremmel's type number, GremmelID, is
// accepted. The library stays mapped for the life of the process (modules made from it
// may outlive this object, and the toolkit inside it registers exit handlers).
#pragma once

#include <string>

#include "module/gremmelID.h"

class TavrinPlugin;

class ModuleLibrary {
public:
    using CreateFn = TavrinPlugin *(*)();
    using IconFn = const char *const *(*)();
    using IdFn = int (*)();

    // Throws HostError when the file does not load, lacks one of the three functions
    // or holds a module of another type.
    explicit ModuleLibrary(const std::string &Path);
    // The same checks on functions found some other way (a library linked in).
    ModuleLibrary(std::string Path, CreateFn Create, IconFn Icon, IdFn Id);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    // A new module, owned by the caller (destroy it with delete). Throws HostError
    // when the library hands back nothing.
    TavrinPlugin *Create() const;

    // Where the host looks for the library when no path is given: next to the program.
    static std::string DefaultPath();

    std::string Path;
    void *Handle;
    CreateFn CreateInstance;
    IconFn GetIcon;
    IdFn GetID;
    int ID;

private:
    void Check();
};

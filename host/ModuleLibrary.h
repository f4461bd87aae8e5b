// A module library opened with dlopen and reached through its three exported functions
// alone: CreateInstance, GetIcon and GetID. Only the module type the caller names is
// accepted; the host knows no module of its own. The library stays mapped for the life of
// the process (modules made from it may outlive this object, and the toolkit inside it
// registers exit handlers).
#pragma once

#include <string>

class TavrinPlugin;

class ModuleLibrary {
public:
    using CreateFn = TavrinPlugin *(*)();
    using IconFn = const char *const *(*)();
    using IdFn = int (*)();

    // The module type a library must hold: its name for messages and its GetID number.
    struct Type {
        std::string Name;
        int ID;
    };

    // Throws HostError when the file does not load, lacks one of the three functions
    // or holds a module of another type than Want.
    ModuleLibrary(const std::string &Path, const Type &Want);
    // The same checks on functions found some other way (a library linked in).
    ModuleLibrary(std::string Path, CreateFn Create, IconFn Icon, IdFn Id, const Type &Want);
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
    Type Wanted;

private:
    void Check();
};

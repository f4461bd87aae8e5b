/*
 * Gets a module library's three entry points, from a file or from functions passed in, and checks
 * the module type before any module can be made. Both constructors end in Check, so an object that
 * exists has all three functions and the wanted ID. Create can then be called as often as needed.
 */
#include "host/ModuleLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "framework/TavrinPlugin.h"
#include "host/HostError.h"

namespace {

// Copied at once, since a later dl call may overwrite dlerror's text, and cut at the first newline
// because HostError messages are one line.
std::string LastDlError() {
    const char *e = dlerror();
    std::string s = e ? e : "unknown reason";
    std::string::size_type nl = s.find('\n');
    return nl == std::string::npos ? s : s.substr(0, nl);
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string &File, const Type &Want)
    : Path(File), Handle(nullptr), CreateInstance(nullptr), GetIcon(nullptr), GetID(nullptr), ID(0), Wanted(Want) {
    // A bare name would send dlopen searching the system's library path; people mean
    // the file in the working directory.
    std::string Open = File.find('/') == std::string::npos ? "./" + File : File;
    // Clears any older error, so LastDlError reports this load.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a run. RTLD_NODELETE
    // keeps the code mapped even after dlclose.
    Handle = dlopen(Open.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!Handle) throw HostError("cannot load module library " + File + ": " + LastDlError());
    const char *Names[] = {"CreateInstance", "GetIcon", "GetID"};
    void *Found[3];
    for (int i = 0; i < 3; i++) {
        Found[i] = dlsym(Handle, Names[i]);
        if (!Found[i]) {
            // The destructor does not run when a constructor throws, so the handle is closed by
            // hand, here and in the catch below.
            dlclose(Handle);
            Handle = nullptr;
            throw HostError(File + " is not a module library: it has no function " + Names[i]);
        }
    }
    CreateInstance = reinterpret_cast<CreateFn>(Found[0]);
    GetIcon = reinterpret_cast<IconFn>(Found[1]);
    GetID = reinterpret_cast<IdFn>(Found[2]);
    try {
        Check();
    } catch (...) {
        dlclose(Handle);
        Handle = nullptr;
        throw;
    }
}

// Handle stays null, so the destructor has nothing to close.
ModuleLibrary::ModuleLibrary(std::string File, CreateFn Create, IconFn Icon, IdFn Id, const Type &Want)
    : Path(std::move(File)), Handle(nullptr), CreateInstance(Create), GetIcon(Icon), GetID(Id), ID(0), Wanted(Want) {
    if (!CreateInstance || !GetIcon || !GetID)
        throw HostError(Path + " is not a module library: it lacks one of CreateInstance, GetIcon, GetID");
    Check();
}

ModuleLibrary::~ModuleLibrary() {
    if (Handle) dlclose(Handle);
}

void ModuleLibrary::Check() {
    ID = GetID();
    if (ID != Wanted.ID)
        throw HostError(Path + " holds module type " + std::to_string(ID) + ", not " + Wanted.Name + " (type " +
                        std::to_string(Wanted.ID) + ")");
}

TavrinPlugin *ModuleLibrary::Create() const {
    TavrinPlugin *p = CreateInstance();
    if (!p) throw HostError(Path + ": CreateInstance made no module");
    return p;
}

std::string ModuleLibrary::DefaultPath() {
    char Buf[PATH_MAX];
    // readlink adds no terminating zero; the length n marks the end.
    ssize_t n = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    // The constructor turns this bare name into one in the working directory.
    if (n <= 0) return "libgremmel.so";
    std::string Exe(Buf, static_cast<std::size_t>(n));
    std::string::size_type Slash = Exe.rfind('/');
    // Keeps the slash: "/opt/bin/host" has its last one at 8, so nine characters, "/opt/bin/",
    // remain.
    return Exe.substr(0, Slash + 1) + "libgremmel.so";
}

// Hostile atoms for the plug-in and UI tests: bytes laid out field by field as a host lays
// out atoms (sizes may claim anything), and a copy of them that ends where memory the
// process may not touch begins, so a read past the end faults in every build.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

struct Bytes {
    std::vector<uint8_t> Data;
    template <class T>
    Bytes &Put(T v) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v);
        Data.insert(Data.end(), p, p + sizeof v);
        return *this;
    }
    Bytes &Atom(uint32_t Size, uint32_t Type) { return Put(Size).Put(Type); }
    // A sequence header (Type: the host's atom:Sequence) claiming Size bytes of body, then
    // its unit and padding.
    Bytes &Sequence(uint32_t Type, uint32_t Size) { return Atom(Size, Type).Put(uint32_t(0)).Put(uint32_t(0)); }
    Bytes &Event(int64_t Frame, uint32_t Size, uint32_t Type) { return Put(Frame).Atom(Size, Type); }
    Bytes &Property(uint32_t Key, uint32_t Size, uint32_t Type) { return Put(Key).Put(uint32_t(0)).Atom(Size, Type); }
};

class Guarded {
public:
    explicit Guarded(const std::vector<uint8_t> &b) : Page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        Span = ((b.size() + Page - 1) / Page + 1) * Page;
        Base = static_cast<uint8_t *>(mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (Base == MAP_FAILED) throw std::bad_alloc();
        mprotect(Base + Span - Page, Page, PROT_NONE);
        Data = Base + Span - Page - b.size();
        std::memcpy(Data, b.data(), b.size());
    }
    ~Guarded() { munmap(Base, Span); }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    std::size_t Page, Span;
    uint8_t *Base;
    uint8_t *Data;
};

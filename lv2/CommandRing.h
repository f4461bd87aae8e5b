// Pattern commands whose trigger rose while another command was still with the worker,
// in the order they came: a small fixed ring that run() alone uses. When it is full the
// newest edge is dropped (a host sending that many triggers inside one command's time
// means none of them in particular).
#pragma once

#include "lv2/PatchWorker.h"

class CommandRing {
public:
    static constexpr int Capacity = 16;

    bool Empty() const noexcept { return Count == 0; }
    PatchWorker::Command Front() const noexcept { return Items[Head]; }
    void Push(PatchWorker::Command c) noexcept {
        if (Count == Capacity) return;
        Items[(Head + Count) % Capacity] = c;
        ++Count;
    }
    void Pop() noexcept {
        Head = (Head + 1) % Capacity;
        --Count;
    }
    void Clear() noexcept { Head = Count = 0; }

    PatchWorker::Command Items[Capacity] = {};
    int Head = 0;
    int Count = 0;
};

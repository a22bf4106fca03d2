#pragma once

#include "actions/InstantAction.h"

#include <functional>

namespace eng {

// Calls a function once, in its first step.
class CallFunc : public InstantAction {
public:
    static CallFunc* create(std::function<void()> fn);

protected:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void execute() override;

private:
    std::function<void()> fn_;
};

// Calls a function with the target node.
class CallFuncN : public InstantAction {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);

protected:
    explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void execute() override;

private:
    std::function<void(Node*)> fn_;
};

// Calls a function with the target node and a data pointer given at creation.
class CallFuncND : public InstantAction {
public:
    static CallFuncND* create(std::function<void(Node*, void*)> fn, void* data);

protected:
    CallFuncND(std::function<void(Node*, void*)> fn, void* data) : fn_(std::move(fn)), data_(data) {}
    void execute() override;

private:
    std::function<void(Node*, void*)> fn_;
    void* data_ = nullptr;
};

} // namespace eng

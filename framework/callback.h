// Cloneable function objects and their owning holder: every callback of the framework (tasks,
// keys, mouse, application) is carried this way.
#pragma once

#include <new>

template <typename T>
class CCallback {
public:
    virtual ~CCallback() = default;
    // A new heap copy of this object, null when the allocation fails.
    virtual CCallback* Clone() const = 0;
    virtual void Call(T p_Argument) = 0;
};

// Calls one plain function with the argument.
template <typename T>
class CFunctionCallback : public CCallback<T> {
public:
    using Function = void (*)(T);

    constexpr explicit CFunctionCallback(Function p_Function) : m_Function(p_Function) {}
    CCallback<T>* Clone() const override { return new (std::nothrow) CFunctionCallback(m_Function); }
    void Call(T p_Argument) override {
        if (m_Function)
            m_Function(p_Argument);
    }

private:
    Function m_Function;
};

// Owns a clone of a callback; an empty holder is skipped silently when invoked.
template <typename T>
class CCallbackHolder {
public:
    constexpr CCallbackHolder() = default;
    explicit CCallbackHolder(const CCallback<T>& p_Callback) : m_Callback(p_Callback.Clone()) {}
    CCallbackHolder(const CCallbackHolder& p_Other) : m_Callback(p_Other.m_Callback ? p_Other.m_Callback->Clone() : nullptr) {}
    ~CCallbackHolder() { delete m_Callback; }

    CCallbackHolder& operator=(const CCallbackHolder& p_Other) {
        if (this == &p_Other)
            return *this;
        CCallback<T>* copy = p_Other.m_Callback ? p_Other.m_Callback->Clone() : nullptr;
        delete m_Callback;
        m_Callback = copy;
        return *this;
    }

    CCallbackHolder& operator=(const CCallback<T>& p_Callback) {
        CCallback<T>* copy = p_Callback.Clone();
        delete m_Callback;
        m_Callback = copy;
        return *this;
    }

    void Invoke(T p_Argument) const {
        if (m_Callback)
            m_Callback->Call(p_Argument);
    }

    bool IsEmpty() const { return m_Callback == nullptr; }

private:
    CCallback<T>* m_Callback = nullptr;
};

// Element readers of the bag-model file. The SAX handler keeps a stack of
// them: the reader on top sees every element start, attribute, text and
// element end until it pops itself, and a refused element is skipped with
// everything inside it. WK_ReaderStack is that stack (front = top).
#pragma once

#include <cstddef>
#include <list>

class WK_Readable;

class WK_ReaderStack {
public:
    void Push(WK_Readable* reader) { readers.push_front(reader); }
    // Removes the top reader and tells the new top that its child is done.
    void Pop();
    WK_Readable* Top() const { return readers.empty() ? nullptr : readers.front(); }
    bool Empty() const { return readers.empty(); }
    void Clear() { readers.clear(); }

private:
    std::list<WK_Readable*> readers;
};

class WK_Readable {
public:
    virtual ~WK_Readable() = default;
    // True accepts the element; false skips it and all inside it.
    virtual bool StartElement(WK_ReaderStack& stack, const char* name) = 0;
    virtual void EndElement(WK_ReaderStack& stack) = 0;
    virtual bool ChildDone(WK_ReaderStack& stack, WK_Readable* reader)
    {
        (void)stack;
        (void)reader;
        return true;
    }
    virtual bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) = 0;
    virtual void Characters(WK_ReaderStack& stack, const char* text, size_t length)
    {
        (void)stack;
        (void)text;
        (void)length;
    }
};

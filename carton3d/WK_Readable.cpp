// The reader stack of the bag-model file reader.
#include "carton3d/WK_Readable.h"

void WK_ReaderStack::Pop()
{
    if (readers.empty())
        return;
    WK_Readable* removed = readers.front();
    readers.pop_front();
    if (!readers.empty())
        readers.front()->ChildDone(*this, removed);
}

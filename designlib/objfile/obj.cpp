// Object classes: the class registry and the generic object operations that
// create, free, read and write one object, plus the symbol-table lookups the
// symbol instances need. The classes register their own operations; the
// container and the record templates call these for every framed object.
#include "designlib/objfile/obj.h"

#include <cstring>

#include "designlib/objfile/vtl.h"

static ObjClass s_classes[OBJ_MAX_CLASS + 1];
static ObjObject* (*s_bezierToSpline)(ObjObject*);
static int s_readFailures;  // in the life of the library; only the first 10 are reported

void objRegisterClass(const char* name, int code, int32_t size, int (*data)(io_buf*, ObjObject*),
                      void (*init)(ObjObject*), void (*free)(ObjObject*))
{
    if (code < 1 || code > OBJ_MAX_CLASS)
        return;
    ObjClass* entry = &s_classes[code];
    std::memset(entry, 0, sizeof *entry);
    if (!name || !*name)
        return;
    std::strncpy(entry->name, name, OBJ_NAME_SIZE - 1);
    entry->size = size;
    entry->data = data;
    entry->init = init;
    entry->free = free;
    entry->code = static_cast<int16_t>(code);
}

const ObjClass* objGetClass(int code)
{
    return code >= 1 && code <= OBJ_MAX_CLASS ? &s_classes[code] : nullptr;
}

int objClassByName(const char* name)
{
    if (!name || !*name)
        return 0;
    for (int code = 1; code <= OBJ_MAX_CLASS; ++code)
        if (s_classes[code].name[0] && std::strcmp(s_classes[code].name, name) == 0)
            return code;
    // Files of one release spell the balloon class without its second 'o'.
    if (std::strcmp(name, "ballon") == 0)
        return objClassByName("balloon");
    return 0;
}

char* objClassName(int code, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    buffer[0] = '\0';
    if (code >= 1 && code <= OBJ_MAX_CLASS) {
        std::strncpy(buffer, s_classes[code].name, static_cast<size_t>(size - 1));
        buffer[size - 1] = '\0';
    }
    return buffer;
}

ObjObject* objNew(int code)
{
    const ObjClass* cls = objGetClass(code);
    if (!cls || cls->size < static_cast<int32_t>(sizeof(ObjObject)))
        return nullptr;
    ObjObject* object = static_cast<ObjObject*>(ioAlloc(nullptr, nullptr, 1, static_cast<size_t>(cls->size)));
    if (!object)
        return nullptr;
    object->type = static_cast<int16_t>(code);
    if (cls->init)
        cls->init(object);
    return object;
}

void objFree(ObjObject* object)
{
    if (!object)
        return;
    const ObjClass* cls = objGetClass(object->type);
    if (cls && cls->free)
        cls->free(object);
    ioFreeBlock(object);
}

int objDataIO(ObjObject* object, io_buf* io)
{
    const ObjClass* cls = object ? objGetClass(object->type) : nullptr;
    if (!cls || !cls->data)
        return -1;
    return cls->data(io, object);
}

void objSetBezierWriter(ObjObject* (*toSpline)(ObjObject* bezier))
{
    s_bezierToSpline = toSpline;
}

int objWriteObject(ObjObject* object, io_buf* io)
{
    if (!object || !io)
        return -1;
    ObjObject* written = object;
    if (object->type == OBJ_CLASS_BEZIER) {
        written = s_bezierToSpline ? s_bezierToSpline(object) : nullptr;
        if (!written)
            return -1;
    }
    int result = -1;
    int index = ioObjectClassIndex(io, written);
    // An object of an unregistered class cannot be framed; the object lists
    // leave such objects out of their counts.
    if (index >= 0) {
        ioBeginBlock(io, index);
        result = objDataIO(written, io);
        ioEndBlock(io, true);
    }
    if (written != object)
        objFree(written);
    return result;
}

ObjObject* objReadObject(io_buf* io, int* status)
{
    *status = 0;
    if (!io || io->mode != 'r') {
        *status = -1;
        return nullptr;
    }
    io->stream.eof = 0;
    int32_t classIndex = -1;
    int32_t length = -1;
    vtlFormat(io, VTL("il"), &classIndex, &length);
    if (io->stream.eof || classIndex < 0) {
        *status = -1;
        return nullptr;
    }
    // An object of a model's stream whose block runs past the bytes left is
    // where a cut file ends: the unexpected end, which keeps the models
    // before it, not corrupt framing. Inside another object the block is
    // bounded by its parent, and past that it stays corrupt.
    if (io->readDepth == 0 && ioPromisedLength(io, length) > ioBytesLeft(io)) {
        *status = -1;
        return nullptr;
    }
    int32_t bytes = ioResolveLength(io, length);  // unwinds on corrupt framing
    if (bytes < 0) {
        *status = -1;
        return nullptr;
    }
    if (io->readDepth >= IO_MAX_READ_DEPTH) {
        ioFail(io, IO_ERR_CORRUPT, "SBad data in file", nullptr);
        *status = -1;
        return nullptr;
    }
    // Whatever the object reads, it cannot read past its block, and the
    // reader goes on at the block's end.
    int64_t outer = ioBeginReadBlock(io, bytes);
    char name[IO_CLASS_NAME_CAPACITY + 1];
    ObjObject* object = ioNewObjectForIndex(io, classIndex, name, sizeof name);
    if (object) {
        ++io->readDepth;
        int result = objDataIO(object, io);
        --io->readDepth;
        if (result != 0) {
            objFree(object);
            object = nullptr;
            if (++s_readFailures <= 10) {
                name[OBJ_NAME_SIZE - 1] = '\0';
                ioReport(0, "WError reading object of type ^0", name);
            }
        }
    }
    if (ioEndReadBlock(io, outer) != 0) {
        ioFail(io, IO_ERR_CORRUPT, "TBad seek", nullptr);
        *status = -1;
        return nullptr;
    }
    return object;
}

int objReadFailureCount()
{
    return s_readFailures;
}
void objResetReadFailureCount()
{
    s_readFailures = 0;
}

int objAppendSymbol(ObjDrawing* drawing, ObjSymbol* symbol)
{
    if (!drawing || !symbol)
        return -1;
    if (drawing->symbolCount >= drawing->symbolCapacity) {
        // Geometric growth: files with many symbols stay linear to read.
        int32_t capacity = drawing->symbolCapacity ? drawing->symbolCapacity * 2 : 4;
        ObjSymbol** grown = ioAllocArray<ObjSymbol*>(nullptr, nullptr, capacity);
        if (!grown)
            return -1;
        if (drawing->symbolCount)
            std::memcpy(grown, drawing->symbols,
                        sizeof(ObjSymbol*) * static_cast<size_t>(drawing->symbolCount));
        ioFreeArray(&drawing->symbols);
        drawing->symbols = grown;
        drawing->symbolCapacity = capacity;
    }
    drawing->symbols[drawing->symbolCount] = symbol;
    return drawing->symbolCount++;
}

ObjSymbol* objFindSymbol(ObjDrawing* drawing, const char* name, bool add)
{
    if (!drawing || !name)
        return nullptr;
    for (int32_t k = 0; k < drawing->symbolCount; ++k) {
        ObjSymbol* symbol = drawing->symbols[k];
        if (symbol && symbol->name && std::strcmp(symbol->name, name) == 0)
            return symbol;
    }
    if (!add)
        return nullptr;
    ObjSymbol* symbol = ioAllocArray<ObjSymbol>(nullptr, nullptr, 1);
    if (!symbol)
        return nullptr;
    symbol->flags = 1;
    if (!ioStrDup(name, static_cast<int32_t>(std::strlen(name)), &symbol->name) ||
        objAppendSymbol(drawing, symbol) < 0) {
        ioFreeString(&symbol->name);
        ioFreeBlock(symbol);
        return nullptr;
    }
    return symbol;
}

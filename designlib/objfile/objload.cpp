// Object-file loader: reads a drawing from an object file (and writes one,
// through the same record operations), with the drawing's sections and the
// lookups the object-file design import uses. Every fatal error of the
// container unwinds to the recovery point set here, which becomes the
// failure code; the drawing's block list owns everything read for it.
#include "designlib/objfile/objload.h"

#include <cerrno>
#include <cstring>

#include "designlib/objfile/objgeom.h"
#include "designlib/objfile/vtl.h"

// The drawing version V of the load in progress: the name rule and the sheet
// and viewport layouts depend on it.
static int s_drawingVersion;

// ---------------------------------------------------------------------------
// Names

enum {
    FIXED_NAME_SIZE = 64
};

int ioNameIO(io_buf* io, char** name)
{
    int version =
        io->mode == 'r' || io->fileVersion >= 2 ? ioClassVersion(io, OBJ_CLASS_FILE, 15) : s_drawingVersion;
    if (version > 9)
        return vtlFormat(io, VTL("S"), name) < 0 ? -1 : 0;
    char field[FIXED_NAME_SIZE + 1] = {};
    if (io->mode != 'r') {
        if (*name) {
            size_t length = std::strlen(*name);
            std::memcpy(field, *name, length < size_t{FIXED_NAME_SIZE} ? length : size_t{FIXED_NAME_SIZE});
        }
        return vtlFormat(io, VTL("64c"), field) < 0 ? -1 : 0;
    }
    if (vtlFormat(io, VTL("64c"), field) < 0)
        return -1;
    return ioStrDup(field, static_cast<int32_t>(std::strlen(field)), name) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Helpers

// Corrupt data inside the drawing: unwinds through the recovery point.
static int corrupt(io_buf* io, const char* message)
{
    ioFail(io, IO_ERR_CORRUPT, message, nullptr);
    return IO_ERR_CORRUPT;
}

// A count from the file that cannot fit the bytes left (each item takes at
// least minBytes) is corrupt data.
static int32_t checkedCount(io_buf* io, int32_t count, int minBytes)
{
    if (count < 0 || count > ioBytesLeft(io) / minBytes)
        return corrupt(io, "SBad data in file");
    return count;
}

template <typename T>
static int32_t listLength(const T* list)
{
    int32_t count = 0;
    for (; list; list = list->next)
        ++count;
    return count;
}

// Objects of a model as written: the members of "#path" groups in place of
// the groups, as the object lists of the record templates do.
template <typename Visit>
static void forEachWritten(ObjObject* list, Visit visit, int depth = 0)
{
    for (ObjObject* object = list; object; object = object->next) {
        if (object->type != OBJ_CLASS_PATH) {
            visit(object);
            continue;
        }
        ObjPath* path = static_cast<ObjPath*>(object);
        if (depth >= IO_MAX_READ_DEPTH)
            continue;
        for (ObjObject* member = path->first; member; member = member->next) {
            ObjObject* saved = member->next;
            member->next = nullptr;  // one member, not the rest of the group
            forEachWritten(member, visit, depth + 1);
            member->next = saved;
            if (member == path->last)
                break;
        }
    }
}

static void append(ObjObject*** tail, ObjObject* object)
{
    object->next = nullptr;
    **tail = object;
    *tail = &object->next;
}

// ---------------------------------------------------------------------------
// Section 2: layer table

int ioLayerTableIO(io_buf* io, int mode)
{
    ObjDrawing* drawing = io->drawing;
    if (!drawing || (mode != IO_SECTION_READ && mode != IO_SECTION_WRITE))
        return 0;
    if (mode == IO_SECTION_READ) {
        io->stream.eof = 0;
        int l = ioClassVersion(io, OBJ_CLASS_LAYRTBL, 1);
        int32_t count = -1;
        vtlFormat(io, VTL("i"), &count);
        count = checkedCount(io, count, 3);
        ObjLayer* layers = count ? ioAllocArray<ObjLayer>(nullptr, nullptr, count) : nullptr;
        if (count && !layers)
            return corrupt(io, "SBad data in file");
        for (int32_t k = 0; k < count; ++k) {
            ObjLayer* layer = &layers[k];
            int32_t word = 0;
            vtlFormat(io, VTL("Sls"), &layer->name, &word, &layer->used);
            if (io->fileVersion >= 7)
                vtlFormat(io, VTL("sssd"), &layer->values[0], &layer->values[1], &layer->values[2],
                          &layer->real);
            if (l == 0) {
                layer->word[0] = static_cast<uint8_t>(word);
            } else {
                for (int b = 0; b < 4; ++b)
                    layer->word[b] = static_cast<uint8_t>(static_cast<uint32_t>(word) >> (24 - 8 * b));
            }
        }
        if (io->stream.eof)
            return corrupt(io, "SFile has been corrupted. Cannot read.");
        drawing->layers = layers;
        drawing->layerCount = drawing->layerCapacity = count;
        return 0;
    }
    int l = io->fileVersion > 2 ? ioClassVersion(io, OBJ_CLASS_LAYRTBL, 1) : 0;
    int32_t count = drawing->layers ? drawing->layerCount : 0;
    vtlFormat(io, VTL("i"), &count);
    for (int32_t k = 0; k < count; ++k) {
        ObjLayer* layer = &drawing->layers[k];
        int32_t word = layer->word[0];
        if (l != 0)
            word = static_cast<int32_t>((uint32_t(layer->word[0]) << 24) | (uint32_t(layer->word[1]) << 16) |
                                        (uint32_t(layer->word[2]) << 8) | layer->word[3]);
        vtlFormat(io, VTL("Sls"), &layer->name, &word, &layer->used);
        if (io->fileVersion >= 7)
            vtlFormat(io, VTL("sssd"), &layer->values[0], &layer->values[1], &layer->values[2], &layer->real);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Section 3: symbol table

static int symbolIO(io_buf* io, ObjSymbol* symbol, int m)
{
    if (m == 0)
        return vtlFormat(io, VTL("SG"), &symbol->name, &symbol->objects);
    if (m == 1)
        return vtlFormat(io, VTL("SGl"), &symbol->name, &symbol->objects, &symbol->value);
    return vtlFormat(io, VTL("SGl3d.s"), &symbol->name, &symbol->objects, &symbol->value, symbol->insertion,
                     1, &symbol->flags);
}

int ioSymbolTableIO(io_buf* io, int mode)
{
    ObjDrawing* drawing = io->drawing;
    if (!drawing || (mode != IO_SECTION_READ && mode != IO_SECTION_WRITE))
        return 0;
    int m = ioClassVersion(io, OBJ_CLASS_SYMBMAST, 2);
    if (mode == IO_SECTION_READ) {
        io->stream.eof = 0;
        int32_t count = -1;
        vtlFormat(io, VTL("i"), &count);
        count = checkedCount(io, count, 2);
        // All entries exist before any is read: an instance inside a definition
        // may refer to a symbol that comes later in the file.
        int32_t base = drawing->symbolCount;
        for (int32_t k = 0; k < count; ++k) {
            ObjSymbol* symbol = ioAllocArray<ObjSymbol>(nullptr, nullptr, 1);
            if (!symbol || objAppendSymbol(drawing, symbol) < 0)
                return corrupt(io, "SBad data in file");
            symbol->flags = 1;
        }
        for (int32_t k = count - 1; k >= 0; --k) {
            ObjSymbol* symbol = drawing->symbols[base + k];
            symbol->flags = 1;
            symbolIO(io, symbol, m);
            if (io->stream.eof)
                return corrupt(io, "SFile has been corrupted. Cannot read.");
        }
        return 0;
    }
    // A counting pass first gives every class used inside the symbols its
    // class-table entry. It also enters in the table each symbol that is used
    // only inside another's definition (its instance is met here for the
    // first time), so the pass runs on over the entries it adds, and the
    // count is taken after it: taken before, such a symbol would be written
    // without its definition.
    uint8_t emit = io->emit;
    io->emit = 0;
    for (int32_t k = 0; k < drawing->symbolCount; ++k)
        vtlFormat(io, VTL("SG"), &drawing->symbols[k]->name, &drawing->symbols[k]->objects);
    io->emit = emit;
    int32_t count = drawing->symbolCount;
    vtlFormat(io, VTL("i"), &count);
    for (int32_t k = count - 1; k >= 0; --k)
        symbolIO(io, drawing->symbols[k], m);
    return 0;
}

// ---------------------------------------------------------------------------
// Section 4: variable records

// The end of the section starting at position: the nearest start of another
// section or of the data segment after it, else the end of the file.
static int64_t sectionEnd(io_buf* io, int64_t position)
{
    uint8_t header[IO_HEADER_SIZE];
    int64_t end = io->stream.fileSize;
    if (ioSeek(io, 0) == 0 && ioReadBytes(io, header, IO_HEADER_SIZE) == IO_HEADER_SIZE) {
        // Header words 2 to 8: the data segment and the six sections.
        for (int word = 2; word <= 8; ++word) {
            const uint8_t* p = header + 4 * word;
            int64_t offset = (int64_t(p[0]) << 24) | (int64_t(p[1]) << 16) | (int64_t(p[2]) << 8) | p[3];
            if (offset > position && offset < end)
                end = offset;
        }
    }
    ioSeek(io, position);
    io->stream.eof = 0;
    return end;
}

// paramTail: the end of the drawing's parameter list, kept across records.
static ObjVarRecord* readVarRecord(io_buf* io, ObjDrawing* drawing, const char* name, ObjParam*** paramTail)
{
    ObjVarRecord* record = ioAllocArray<ObjVarRecord>(nullptr, nullptr, 1);
    if (!record || !ioStrDup(name, static_cast<int32_t>(std::strlen(name)), &record->name))
        return nullptr;
    int64_t afterName = ioTell(io);
    bool keepRaw = true;
    if (std::strcmp(name, "$CHSTYLE") == 0) {
        ioBeginRefScope(io);
        vtlFormat(io, VTL("Q"), &drawing->charStyle);
        ioEndRefScope(io);
        keepRaw = false;
    } else if (std::strcmp(name, "$COLORTBL") == 0) {
        int32_t count = -1;
        vtlFormat(io, VTL("i"), &count);
        count = checkedCount(io, count, 5);
        for (int32_t k = 0; k < count; ++k) {
            int32_t index = -1;
            char* entryName = nullptr;
            uint16_t rgb[3] = {};
            vtlFormat(io, VTL("iS3s"), &index, &entryName, rgb);
            ioFreeString(&entryName);
            // Only indexes of the table itself are taken.
            if (index >= 0 && index <= 15)
                std::memcpy(drawing->colors[index], rgb, sizeof rgb);
        }
        // The writer gives this record back as its raw bytes: keep all of them.
        ioSeek(io, afterName);
    } else if (std::strcmp(name, "$PENWEIGHTS") == 0) {
        int32_t count = 0;
        vtlFormat(io, VTL("i"), &count);
        if (count > 16)
            count = 16;
        if (count < 0)
            count = 0;
        vtlFormat(io, VTL("*R"), count, drawing->penWeights);
        drawing->penWeightCount = count;
    } else if (std::strcmp(name, "$PARAMS") == 0) {
        int16_t pairCount = 0;
        int16_t totalLength = 0;
        vtlFormat(io, VTL("iiss"), &drawing->paramValues[0], &drawing->paramValues[1], &pairCount,
                  &totalLength);
        int32_t pairs = checkedCount(io, pairCount, 2);
        ObjParam**& tail = *paramTail;
        for (int32_t k = 0; k < pairs; ++k) {
            char key[257];
            char value[257];
            uint16_t keyLength = 256;
            uint16_t valueLength = 256;
            vtlFormat(io, VTL("CC"), &keyLength, key, &valueLength, value);
            ObjParam* param = ioAllocArray<ObjParam>(nullptr, nullptr, 1);
            if (!param)
                break;
            ioStrDup(key, keyLength, &param->name);
            ioStrDup(value, valueLength, &param->value);
            *tail = param;
            tail = &param->next;
        }
    }
    if (keepRaw) {
        int64_t left = ioBytesLeft(io);
        if (left > 0) {
            record->raw = ioAllocArray<uint8_t>(nullptr, nullptr, static_cast<int32_t>(left));
            if (record->raw)
                record->rawCount = ioReadBytes(io, record->raw, static_cast<int32_t>(left));
        }
    }
    return record;
}

static int readVarSection(io_buf* io, ObjDrawing* drawing)
{
    int64_t start = ioTell(io);
    int64_t end = sectionEnd(io, start);
    // Records cannot reach past the section, and the section ends at "$END"
    // or at its end, whichever comes first.
    int64_t sectionLimit =
        ioBeginReadBlock(io, static_cast<int32_t>(end - start < INT32_MAX ? end - start : INT32_MAX));
    ObjVarRecord** tail = &drawing->varRecords;
    while (*tail)
        tail = &(*tail)->next;
    ObjParam** paramTail = &drawing->params;
    while (*paramTail)
        paramTail = &(*paramTail)->next;
    while (ioBytesLeft(io) > 0) {
        io->stream.eof = 0;
        int32_t classIndex = -1;
        int32_t length = -1;
        vtlFormat(io, VTL("il"), &classIndex, &length);
        if (io->stream.eof)
            break;
        if (classIndex != 0)
            return corrupt(io, "Tfile corrupted in var section");
        int32_t bytes = ioResolveLength(io, length);
        if (bytes < 0)
            return IO_ERR_CORRUPT;
        int64_t position = ioTell(io);
        int64_t outer = ioBeginReadBlock(io, bytes);
        char name[257];
        uint16_t nameLength = 256;
        vtlFormat(io, VTL("C"), &nameLength, name);
        bool isEnd = std::strcmp(name, "$END") == 0;
        if (!isEnd) {
            ObjVarRecord* record = readVarRecord(io, drawing, name, &paramTail);
            if (record) {
                *tail = record;
                tail = &record->next;
            }
        }
        if (ioEndReadBlock(io, outer) != 0) {
            ioTrace("bad seek [%ld,%ld,%d,%s]", static_cast<long>(position), static_cast<long>(bytes), errno,
                    name);
            return corrupt(io, "TBad seek");
        }
        if (isEnd)
            break;
    }
    io->stream.limit = sectionLimit;
    io->stream.eof = 0;
    return 0;
}

static void writeVarRecord(io_buf* io, ObjDrawing* drawing, ObjVarRecord* record)
{
    const char* name = record->name ? record->name : "";
    uint16_t nameLength = static_cast<uint16_t>(std::strlen(name));
    ioBeginBlock(io, 0);
    vtlFormat(io, VTL("C"), &nameLength, const_cast<char*>(name));
    if (std::strcmp(name, "$CHSTYLE") == 0) {
        ioBeginRefScope(io);
        vtlFormat(io, VTL("Q"), &drawing->charStyle);
        ioEndRefScope(io);
    } else if (std::strcmp(name, "$PENWEIGHTS") == 0) {
        int32_t count = drawing->penWeightCount < 0    ? 0
                        : drawing->penWeightCount > 16 ? 16
                                                       : drawing->penWeightCount;
        vtlFormat(io, VTL("i*R"), &count, count, drawing->penWeights);
    } else if (std::strcmp(name, "$PARAMS") == 0) {
        int16_t pairCount = 0;
        int16_t totalLength = 0;
        for (ObjParam* p = drawing->params; p; p = p->next) {
            ++pairCount;
            totalLength = static_cast<int16_t>(totalLength + (p->name ? std::strlen(p->name) : 0) +
                                               (p->value ? std::strlen(p->value) : 0));
        }
        vtlFormat(io, VTL("iiss"), &drawing->paramValues[0], &drawing->paramValues[1], &pairCount,
                  &totalLength);
        for (ObjParam* p = drawing->params; p; p = p->next) {
            char* key = p->name ? p->name : const_cast<char*>("");
            char* value = p->value ? p->value : const_cast<char*>("");
            uint16_t keyLength = static_cast<uint16_t>(std::strlen(key) < 256 ? std::strlen(key) : 256);
            uint16_t valueLength = static_cast<uint16_t>(std::strlen(value) < 256 ? std::strlen(value) : 256);
            vtlFormat(io, VTL("CC"), &keyLength, key, &valueLength, value);
        }
    } else if (record->raw && record->rawCount > 0) {
        vtlFormat(io, VTL("*c"), record->rawCount, record->raw);
    }
    ioEndBlock(io, true);
}

int ioVarSectionIO(io_buf* io, int mode)
{
    ObjDrawing* drawing = io->drawing;
    if (!drawing)
        return 0;
    if (mode == IO_SECTION_READ)
        return readVarSection(io, drawing);
    if (mode != IO_SECTION_WRITE)
        return 0;
    for (ObjVarRecord* record = drawing->varRecords; record; record = record->next)
        writeVarRecord(io, drawing, record);
    ObjVarRecord end{};
    end.name = const_cast<char*>("$END");
    writeVarRecord(io, drawing, &end);
    return 0;
}

// ---------------------------------------------------------------------------
// Section 6: named frames

static int namedFramesBody(io_buf* io, ObjDrawing* drawing)
{
    if (io->mode != 'r') {
        int32_t count = listLength(drawing->namedFrames);
        vtlFormat(io, VTL("i"), &count);
        for (ObjNamedFrame* frame = drawing->namedFrames; frame; frame = frame->next) {
            ioNameIO(io, &frame->name);
            vtlFormat(io, VTL("s 3d 3d 3d"), &frame->value, frame->vectors[0], frame->vectors[1],
                      frame->vectors[2]);
        }
        return 0;
    }
    int32_t count = -1;
    vtlFormat(io, VTL("i"), &count);
    count = checkedCount(io, count, 11);
    // The frames read go ahead of any the drawing holds, in file order.
    ObjNamedFrame* head = nullptr;
    ObjNamedFrame** tail = &head;
    for (int32_t k = 0; k < count; ++k) {
        ObjNamedFrame* frame = ioAllocArray<ObjNamedFrame>(nullptr, nullptr, 1);
        if (!frame)
            return corrupt(io, "SBad data in file");
        ioNameIO(io, &frame->name);
        vtlFormat(io, VTL("s 3d 3d 3d"), &frame->value, frame->vectors[0], frame->vectors[1],
                  frame->vectors[2]);
        *tail = frame;
        tail = &frame->next;
    }
    *tail = drawing->namedFrames;
    drawing->namedFrames = head;
    return 0;
}

int ioNamedFramesIO(io_buf* io, int mode)
{
    ObjDrawing* drawing = io->drawing;
    if (!drawing || (mode != IO_SECTION_READ && mode != IO_SECTION_WRITE))
        return 0;
    if (mode == IO_SECTION_READ)
        io->stream.eof = 0;
    int32_t zero = 0;
    vtlFormat(io, VTL("i"), &zero);
    namedFramesBody(io, drawing);
    if (mode == IO_SECTION_READ && io->stream.eof)
        return corrupt(io, "SFile has been corrupted. Cannot read.");
    return 0;
}

// ---------------------------------------------------------------------------
// The drawing body

// Reads or writes one model. Reading: false when its objects ended early
// (the model is then dropped with them).
static bool modelIO(io_buf* io, ObjModel* model)
{
    bool reading = io->mode == 'r';
    int v = s_drawingVersion;
    ioNameIO(io, &model->name);
    if (v >= 6) {
        int32_t flag = 0;
        vtlFormat(io, VTL("i"), &flag);
        if (reading && flag == 1) {
            // Named records up to "$END": skipped.
            for (;;) {
                int32_t classIndex = -1;
                int32_t length = -1;
                io->stream.eof = 0;
                vtlFormat(io, VTL("il"), &classIndex, &length);
                if (io->stream.eof)
                    return false;
                int32_t bytes = ioResolveLength(io, length);
                if (bytes < 0)
                    return false;
                int64_t outer = ioBeginReadBlock(io, bytes);
                char name[257];
                uint16_t nameLength = 256;
                vtlFormat(io, VTL("C"), &nameLength, name);
                if (ioEndReadBlock(io, outer) != 0)
                    corrupt(io, "TBad seek");
                if (std::strcmp(name, "$END") == 0)
                    break;
            }
        }
    }
    if (v >= 10) {
        int32_t count = listLength(model->workPlanes);
        vtlFormat(io, VTL("ii"), &count, &model->currentWorkPlane);
        if (reading) {
            count = checkedCount(io, count, 2);
            ObjObject** tail = &model->workPlanes;
            for (int32_t k = 0; k < count; ++k) {
                int status = 0;
                ObjObject* plane = objReadObject(io, &status);
                if (status < 0)
                    return false;
                if (plane && plane->type != OBJ_CLASS_WPLANE)
                    corrupt(io, "SBad data in file");
                if (plane)
                    append(&tail, plane);
            }
        } else {
            for (ObjObject* plane = model->workPlanes; plane; plane = plane->next)
                objWriteObject(plane, io);
        }
    }
    if (!reading) {
        int32_t count = 0;
        forEachWritten(model->objects, [&count](ObjObject*) { ++count; });
        vtlFormat(io, VTL("l"), &count);
        forEachWritten(model->objects, [io](ObjObject* object) { objWriteObject(object, io); });
        return true;
    }
    int32_t count = 0;
    io->stream.eof = 0;
    vtlFormat(io, VTL("l"), &count);
    ObjObject** tail = &model->objects;
    for (int32_t k = 0; k < count; ++k) {
        int status = 0;
        ObjObject* object = objReadObject(io, &status);
        if (status < 0) {
            ioReport(0, "SUnexpected EOF", nullptr);
            return false;
        }
        if (object)
            append(&tail, object);
    }
    return true;
}

static void viewportIO(io_buf* io, ObjViewport* viewport)
{
    int v = s_drawingVersion;
    ioNameIO(io, &viewport->name);
    vtlFormat(io, VTL("4d i"), viewport->reals, &viewport->values[0]);
    if (v >= 2)
        vtlFormat(io, VTL("i"), &viewport->values[1]);
    if (v >= 12)
        vtlFormat(io, VTL("s s 3d s 3d d d"), &viewport->fields[0], &viewport->fields[1],
                  viewport->vectors[0], &viewport->fields[2], viewport->vectors[1], &viewport->reals2[0],
                  &viewport->reals2[1]);
    vtlFormat(io, VTL("x 2d 3d 3d 3d"), &viewport->x, viewport->pair, viewport->moreVectors[0],
              viewport->moreVectors[1], viewport->moreVectors[2]);
    for (double* matrix : viewport->matrices)
        vtlFormat(io, VTL("16d"), matrix);
}

static void sheetIO(io_buf* io, ObjSheet* sheet)
{
    bool reading = io->mode == 'r';
    int v = s_drawingVersion;
    ioNameIO(io, &sheet->name);
    vtlFormat(io, VTL("cssss"), &sheet->byte, &sheet->values[0], &sheet->values[1], &sheet->values[2],
              &sheet->values[3]);
    int32_t count = listLength(sheet->viewports);
    vtlFormat(io, VTL("i"), &count);
    if (reading) {
        count = checkedCount(io, count, 8);
        ObjViewport** tail = &sheet->viewports;
        for (int32_t k = 0; k < count; ++k) {
            ObjViewport* viewport = ioAllocArray<ObjViewport>(nullptr, nullptr, 1);
            if (!viewport) {
                corrupt(io, "SBad data in file");
                return;
            }
            viewport->owner = sheet;
            viewportIO(io, viewport);
            *tail = viewport;
            tail = &viewport->next;
        }
    } else {
        for (ObjViewport* viewport = sheet->viewports; viewport; viewport = viewport->next)
            viewportIO(io, viewport);
    }
    vtlFormat(io, VTL("3d ll"), sheet->vector, &sheet->longs[0], &sheet->longs[1]);
    double scale = sheet->scale * 72.0;
    vtlFormat(io, VTL("d 16d 16d"), &scale, sheet->matrices[0], sheet->matrices[1]);
    if (reading)
        sheet->scale = scale / 72.0;
    if (v >= 3)
        vtlFormat(io, VTL("4d d"), sheet->reals, &sheet->real);
    if (v >= 11)
        vtlFormat(io, VTL("ccc"), &sheet->bytes[0], &sheet->bytes[1], &sheet->bytes[2]);
}

static void blobIO(io_buf* io, ObjDrawing* drawing, int32_t index)
{
    if (io->mode != 'r') {
        ObjBlob* blob = index < drawing->blobCount && drawing->blobs ? &drawing->blobs[index] : nullptr;
        int32_t count = blob && blob->bytes ? blob->byteCount : 0;
        vtlFormat(io, VTL("i"), &count);
        if (count > 0)
            vtlFormat(io, VTL("*c"), count, blob->bytes);
        return;
    }
    int32_t count = 0;
    vtlFormat(io, VTL("i"), &count);
    count = checkedCount(io, count, 1);
    if (count == 0)
        return;
    if (drawing->blobCount == drawing->blobCapacity) {
        int32_t capacity = drawing->blobCapacity ? drawing->blobCapacity * 2 : 4;
        ObjBlob* grown = ioAllocArray<ObjBlob>(nullptr, nullptr, capacity);
        if (!grown) {
            corrupt(io, "SBad data in file");
            return;
        }
        if (drawing->blobCount)
            std::memcpy(grown, drawing->blobs, sizeof(ObjBlob) * drawing->blobCount);
        ioFreeArray(&drawing->blobs);
        drawing->blobs = grown;
        drawing->blobCapacity = capacity;
    }
    ObjBlob* blob = &drawing->blobs[drawing->blobCount];
    blob->bytes = ioAllocArray<uint8_t>(nullptr, nullptr, count);
    if (!blob->bytes) {
        corrupt(io, "SBad data in file");
        return;
    }
    blob->byteCount = count;
    vtlFormat(io, VTL("*c"), count, blob->bytes);
    ++drawing->blobCount;
}

static void bodyIO(io_buf* io, ObjDrawing* drawing)
{
    bool reading = io->mode == 'r';
    int v = s_drawingVersion;
    ioNameIO(io, &drawing->name);
    if (v >= 14) {
        for (ObjObject*& header : drawing->headerObjects) {
            if (reading) {
                int status = 0;
                header = objReadObject(io, &status);
            } else {
                objWriteNested(header, io);
            }
        }
    }
    if (v >= 4)
        vtlFormat(io, VTL("ssss"), &drawing->values[0], &drawing->values[1], &drawing->values[2],
                  &drawing->values[3]);
    if (v >= 5 && v <= 14)
        blobIO(io, drawing, 0);
    if (v >= 15) {
        int32_t count = drawing->blobs ? drawing->blobCount : 0;
        vtlFormat(io, VTL("i"), &count);
        if (reading)
            count = checkedCount(io, count, 1);
        for (int32_t k = 0; k < count; ++k)
            blobIO(io, drawing, k);
    }
    if (v >= 1) {
        int32_t count = listLength(drawing->workPlanes);
        vtlFormat(io, VTL("i"), &count);
        if (reading) {
            count = checkedCount(io, count, 12);
            ObjObject** tail = &drawing->workPlanes;
            for (int32_t k = 0; k < count; ++k) {
                ObjObject* plane = objNew(OBJ_CLASS_WPLANE);
                if (!plane || objDataIO(plane, io) != 0) {
                    corrupt(io, "SBad data in file");
                    return;
                }
                append(&tail, plane);
            }
        } else {
            for (ObjObject* plane = drawing->workPlanes; plane; plane = plane->next)
                objDataIO(plane, io);
        }
    }
    if (v == 8) {
        if (reading) {
            namedFramesBody(io, drawing);
        } else {
            int32_t none = 0;  // the frames go to their own section
            vtlFormat(io, VTL("i"), &none);
        }
    }
    if (v >= 13)
        vtlFormat(io, VTL("l"), &drawing->value);

    bool scoped = io->fileVersion >= 5;
    if (scoped)
        ioBeginRefScope(io);
    int32_t modelCount = listLength(drawing->models);
    bool complete = true;
    vtlFormat(io, VTL("i"), &modelCount);
    if (reading) {
        modelCount = checkedCount(io, modelCount, 2);
        ObjModel** tail = &drawing->models;
        while (*tail)
            tail = &(*tail)->next;
        for (int32_t k = 0; k < modelCount && complete; ++k) {
            ObjModel* model = ioAllocArray<ObjModel>(nullptr, nullptr, 1);
            if (!model) {
                corrupt(io, "SBad data in file");
                return;
            }
            complete = modelIO(io, model);
            if (complete) {
                *tail = model;
                tail = &model->next;
            }
        }
    } else {
        for (ObjModel* model = drawing->models; model; model = model->next)
            modelIO(io, model);
    }
    if (scoped)
        ioEndRefScope(io);
    // A model cut short ends the drawing: what follows it is not there.
    if (!complete)
        return;

    int32_t sheetCount = listLength(drawing->sheets);
    io->stream.eof = 0;
    vtlFormat(io, VTL("i"), &sheetCount);
    if (reading) {
        if (io->stream.eof)
            return;
        sheetCount = checkedCount(io, sheetCount, 8);
        ObjSheet** tail = &drawing->sheets;
        while (*tail)
            tail = &(*tail)->next;
        for (int32_t k = 0; k < sheetCount; ++k) {
            ObjSheet* sheet = ioAllocArray<ObjSheet>(nullptr, nullptr, 1);
            if (!sheet) {
                corrupt(io, "SBad data in file");
                return;
            }
            sheet->owner = drawing;
            sheetIO(io, sheet);
            *tail = sheet;
            tail = &sheet->next;
        }
        if (v >= 12) {
            ObjObject* table = objNew(OBJ_CLASS_COLORTAB);
            if (table && objDataIO(table, io) == 0) {
                drawing->colorTable = table;
            } else if (table) {
                objFree(table);  // a drawing written without one: the end marker follows
            }
        }
    } else {
        for (ObjSheet* sheet = drawing->sheets; sheet; sheet = sheet->next)
            sheetIO(io, sheet);
        if (drawing->colorTable)
            objDataIO(drawing->colorTable, io);
    }
}

// ---------------------------------------------------------------------------
// Entry points

static void installSections()
{
    ioSetSectionOp(2, ioLayerTableIO);
    ioSetSectionOp(3, ioSymbolTableIO);
    ioSetSectionOp(4, ioVarSectionIO);
    ioSetSectionOp(6, ioNamedFramesIO);
}

ObjDrawing* objNewDrawing()
{
    objRegisterAllClasses();
    ObjDrawing* drawing = ioAllocArray<ObjDrawing>(nullptr, nullptr, 1);
    if (drawing)
        ioInitBlockList(&drawing->blocks);
    return drawing;
}

void objFreeDrawing(ObjDrawing* drawing)
{
    if (!drawing)
        return;
    ioFreeBlockList(&drawing->blocks);
    ioFreeBlock(drawing);
}

static int loadDrawing(ObjDrawing* drawing, const char* path, int32_t flags, IoRecovery* recovery)
{
    io_buf* io = nullptr;
    int32_t length = static_cast<int32_t>(path ? std::strlen(path) : 0);
    int code = ioOpen(&io, path, length, flags, drawing->release, recovery, drawing);
    if (code != 0)
        return code;
    int own = drawing->version > 15 ? 15 : drawing->version;
    s_drawingVersion = own;
    int v = ioClassVersion(io, OBJ_CLASS_FILE, own);
    s_drawingVersion = v;
    drawing->version = static_cast<uint16_t>(v);
    drawing->fileVersion = io->fileVersion;
    bodyIO(io, drawing);
    return ioClose(io);
}

int objLoadDrawing(ObjDrawing* drawing, const char* path, int32_t flags)
{
    if (!drawing)
        return IO_ERR_BAD_ARG;
    objRegisterAllClasses();
    installSections();
    IoBlockLink* previous = ioSetBlockList(&drawing->blocks);
    IoRecovery recovery{};
    int code = ioProtect(&recovery, [&]() { return loadDrawing(drawing, path, flags, &recovery); });
    ioSetBlockList(previous);
    return code;
}

ObjDrawing* objOpenDrawing(const char* path)
{
    ObjDrawing* drawing = objNewDrawing();
    if (!drawing)
        return nullptr;
    if (objLoadDrawing(drawing, path, IO_FLAG_READ) != 0) {
        objFreeDrawing(drawing);
        return nullptr;
    }
    return drawing;
}

// ---------------------------------------------------------------------------
// Lookups

ObjModel* objFindModel(ObjDrawing* drawing, const char* name)
{
    if (!drawing || !name)
        return nullptr;
    for (ObjModel* model = drawing->models; model; model = model->next)
        if (model->name && std::strcmp(model->name, name) == 0)
            return model;
    return nullptr;
}

int objFindLayerIndex(const ObjDrawing* drawing, const char* name)
{
    if (!drawing || !name || !drawing->layers)
        return -1;
    for (int32_t k = 0; k < drawing->layerCount; ++k)
        if (drawing->layers[k].name && std::strcmp(drawing->layers[k].name, name) == 0)
            return k;
    return -1;
}

ObjVarRecord* objFindVarRecord(ObjDrawing* drawing, const char* name)
{
    if (!drawing || !name)
        return nullptr;
    for (ObjVarRecord* record = drawing->varRecords; record; record = record->next)
        if (record->name && std::strcmp(record->name, name) == 0)
            return record;
    return nullptr;
}

int objGetDrawingFlag(ObjDrawing* drawing, const char* name, int defaultValue)
{
    ObjVarRecord* record = objFindVarRecord(drawing, name);
    if (!record || !record->raw || record->rawCount <= 1 || (record->raw[0] != 1 && record->raw[0] != 2))
        return defaultValue;
    return record->raw[1];
}

int objGetDesignView(ObjDrawing* drawing, int defaultValue)
{
    return objGetDrawingFlag(drawing, "gDesignView", defaultValue);
}

int objGetCorrugationDirection(ObjDrawing* drawing, int defaultValue)
{
    return objGetDrawingFlag(drawing, "gCorrugationDirection", defaultValue);
}

// ---------------------------------------------------------------------------
// Registration. The loader wires the classes together: each family registers
// itself, the classes that need the loader's names or the object geometry
// are registered from here, and the "#bezier" writer is installed.

static int workPlaneData(io_buf* io, ObjObject* object)
{
    ObjWorkPlane* plane = static_cast<ObjWorkPlane*>(object);
    if (ioNameIO(io, &plane->name) < 0)
        return -1;
    return objFinishData(
        io, vtlFormat(io, VTL("s 4d 3d 3d"), &plane->field, plane->plane, plane->origin, plane->axis));
}

static int regDataData(io_buf* io, ObjObject* object)
{
    ObjRegData* data = static_cast<ObjRegData*>(object);
    return objFinishData(io, vtlFormat(io, VTL("SSSlS"), &data->texts[0], &data->texts[1], &data->texts[2],
                                       &data->value, &data->text4));
}

void objRegisterAllClasses()
{
    static bool registered = false;
    ioSetBlockList(nullptr);
    if (registered)
        return;
    registered = true;
    objRegisterClass("file", OBJ_CLASS_FILE, 0, nullptr, nullptr, nullptr);
    objRegisterClass("layrtbl", OBJ_CLASS_LAYRTBL, 0, nullptr, nullptr, nullptr);
    objRegisterClass("wplane", OBJ_CLASS_WPLANE, sizeof(ObjWorkPlane), workPlaneData, nullptr, nullptr);
    objRegisterClass("RegData", OBJ_CLASS_REGDATA, sizeof(ObjRegData), regDataData, nullptr, nullptr);
    objRegisterGeometricClasses();
    objRegisterFillClass();
    objRegisterAnnotationClasses();
    objRegisterDimensionClasses();
    objRegisterClass("symbmast", OBJ_CLASS_SYMBMAST, 0, nullptr, nullptr, nullptr);
    objRegisterColorTableClass();
    objSetBezierWriter(objBezierToSpline);
}

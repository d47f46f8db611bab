// Handles of the host objects a plug-in registers. Each is an opaque pointer
// to a record the host owns; plug-ins only store and compare them. A refused
// registration leaves the handle null.
#pragma once

typedef struct AINotifierRec* AINotifierHandle;
typedef struct AITimerRec* AITimerHandle;
typedef struct AIToolRec* AIToolHandle;
typedef struct AIAnnotatorRec* AIAnnotatorHandle;
typedef struct AIMenuItemRec* AIMenuItemHandle;
typedef struct AIFileFormatRec* AIFileFormatHandle;
typedef struct AIFilterRec* AIFilterHandle;
typedef struct AIPluginGroupRec* AIPluginGroupHandle;
typedef struct AIToolboxRec* AIToolboxHandle;
typedef struct AIDocumentViewRec* AIDocumentViewHandle;

// A host file path object, created and owned by the host's file path
// services; the folders suite fills one the caller passes in.
typedef struct AIFilePath* AIFilePathRef;
// A host Unicode string, made and disposed of through the Unicode string
// suite; suites that answer with a text fill one the caller made.
typedef struct AIUnicodeString* AIUnicodeStringRef;

// Objects of a document. Valid while the document holds them.
typedef struct AIArtRec* AIArtHandle;
typedef struct AILayerRec* AILayerHandle;
typedef struct AIPatternRec* AIPatternHandle;
typedef struct AISymbolRec* AISymbolHandle;

// Further document objects: art sets, dictionaries, opacity masks, views and
// the document itself. Valid while the host keeps them.
typedef struct AIArtSetRec* AIArtSet;
typedef struct AIDictionaryRec* AIDictionaryRef;
typedef struct AIDictKeyRec* AIDictKey;
typedef struct AIMaskRec* AIMaskRef;
typedef struct AIDocumentRec* AIDocumentHandle;
// A custom colour of a document (custom colour suite).
typedef struct AICustomColorRec* AICustomColorHandle;

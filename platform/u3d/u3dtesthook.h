// A test hook of the U3D library: it makes one library call fail part way
// through building or writing a scene, as a shortage of memory or disk
// would, so that tests can show that a failed export releases what it made
// and leaves an existing file as it was. Never called by the product.
#pragma once

#include <cstdint>

// Counted calls are component creations (U3DCreateComponent) and the writes
// of a standard-file write buffer into its temporary file. From now on, the
// n-th counted call (1: the next one) fails: a creation with
// U3D_E_OUT_OF_MEMORY and nothing made, a write with U3D_E_IO after half of
// its bytes went out. Only that one call fails; 0 fails none. Returns the
// number of counted calls made since the previous U3DTestFailCall, so that a
// test can count the calls of a whole export first and then fail each in turn.
uint32_t U3DTestFailCall(uint32_t n);

// true: the arithmetic coder counts leading zeros the plain way even where
// the processor has an instruction for it, which it otherwise uses, so that
// tests cover both copies of its byte coder. false: the usual choice.
void U3DTestPlainZeroCounts(bool plain);

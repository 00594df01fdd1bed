/*
 * ovilen: recognition of single printed Japanese characters.
 *
 * Three entry points, called one at a time by the host (the library keeps
 * all of its state in one process-wide store and is not reentrant):
 *
 *   LoadJapaneseLibrary  reads the model files that lie beside the library
 *                        (jpcode.uni, jptree.dat, jpprint.dat, jpserht.dat,
 *                        jpprint2.dat in extended mode, optional jpuser.dat).
 *   RecogJapaneseChar    recognises the character in one cell of a 1-bit
 *                        image and fills a RecogResult.
 *   FreeJapaneseLibrary  releases the model; a new load may follow.
 *
 * Every call returns a status code; no call writes to stderr or to files.
 * The caller owns every record passed in and every row of its image.
 */
#ifndef OVILEN_H
#define OVILEN_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define OVILEN_CALL __stdcall
#else
#define OVILEN_CALL
#endif

#if defined(_WIN32)
#define OVILEN_EXPORT __declspec(dllexport)
#else
#define OVILEN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    StatusOk = 0,
    StatusBadParameter = 2,  /* mode not 3 or 9, bad charset flags, bad record */
    StatusNoMemory = 4,      /* an allocation failed */
    StatusShortRead = 16,    /* load: a data file is too short or unusable */
    StatusCannotOpen = 17    /* load: a required data file cannot be opened */
};

enum { ModeStandard = 3, ModeExtended = 9 };

typedef struct LibraryParams {
    int32_t reserved; /* not read */
    int32_t mode;     /* 3 standard, 9 extended */
} LibraryParams;

typedef struct CharImage {
    int32_t mode;          /* 3 or 9; only gates the call */
    uint8_t charsetFlags;  /* bit 0: vertical writing; bit 1 must be 0 */
    uint8_t unused[3];
    uint8_t **rows;        /* rows[r]: row r, 8 pixels a byte, MSB first, 1 = ink */
    int32_t top;           /* first row of the region (inclusive) */
    int32_t bottom;        /* row after the last (exclusive) */
    int32_t left;          /* first column (inclusive) */
    int32_t right;         /* column after the last (exclusive) */
    int32_t extent1;       /* cell dimensions; the larger sizes the work square */
    int32_t extent2;
} CharImage;

#pragma pack(push, 2)
typedef struct RecogResult {
    int32_t clearOfFourth;        /* fourth candidate more than 1.4 x the best */
    int32_t clearOfSecond;        /* second candidate more than 1.1 x the best */
    uint16_t unused;              /* not written */
    int16_t reducedFeatures[96];  /* the reduced vector, truncated */
    uint16_t codes[10];           /* UTF-16 codes, best first, 0xFFFF ends */
    int16_t distances[10];        /* 0..254, 0x7FFF at the end mark */
} RecogResult;
#pragma pack(pop)

OVILEN_EXPORT int32_t OVILEN_CALL FreeJapaneseLibrary(const LibraryParams *params);
OVILEN_EXPORT int32_t OVILEN_CALL LoadJapaneseLibrary(const LibraryParams *params);
OVILEN_EXPORT int32_t OVILEN_CALL RecogJapaneseChar(const CharImage *image, RecogResult *result);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define OVILEN_STATIC_ASSERT static_assert
#else
#define OVILEN_STATIC_ASSERT _Static_assert
#endif
#include <stddef.h>
OVILEN_STATIC_ASSERT(sizeof(LibraryParams) == 8, "LibraryParams is 8 bytes");
OVILEN_STATIC_ASSERT(offsetof(LibraryParams, mode) == 4, "LibraryParams.mode at 4");
OVILEN_STATIC_ASSERT(offsetof(CharImage, charsetFlags) == 4, "charsetFlags at 4");
OVILEN_STATIC_ASSERT(offsetof(CharImage, rows) == 8, "rows at 8");
OVILEN_STATIC_ASSERT(offsetof(CharImage, top) == 8 + sizeof(void *), "top after rows");
OVILEN_STATIC_ASSERT(offsetof(CharImage, extent2) == 24 + 4 + sizeof(void *), "extent2 last");
OVILEN_STATIC_ASSERT(sizeof(CharImage) == 32 + sizeof(void *), "CharImage is 36 bytes on 32-bit");
OVILEN_STATIC_ASSERT(sizeof(RecogResult) == 242, "RecogResult is 242 bytes");
OVILEN_STATIC_ASSERT(offsetof(RecogResult, reducedFeatures) == 10, "reducedFeatures at 10");
OVILEN_STATIC_ASSERT(offsetof(RecogResult, codes) == 202, "codes at 202");
OVILEN_STATIC_ASSERT(offsetof(RecogResult, distances) == 222, "distances at 222");

#endif

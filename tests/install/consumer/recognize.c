/* A program built against an installed ovilen: recognises the character of
 * a PBM (P4) image and prints the best candidate's code as U+XXXX. */
#include <ovilen.h>
#include <stdio.h>
#include <stdlib.h>

/* Returns 2 for wrong usage and 1 for any failure after that. */
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s IMAGE.pbm\n", argv[0]);
        return 2;
    }
    FILE *file = fopen(argv[1], "rb");
    int width = 0, height = 0;
    /* The null test must come first, as the later conditions read from the file. The single fgetc
       takes the one whitespace byte that ends the header; skipping more could swallow pixels that
       look like whitespace. */
    if (file == NULL || fscanf(file, "P4 %d %d", &width, &height) != 2 || fgetc(file) == EOF || width <= 0 ||
        height <= 0) {
        fprintf(stderr, "%s: not a PBM image\n", argv[1]);
        return 1;
    }
    /* Rows are padded to whole bytes, so a width of 9 takes 2 bytes. */
    int rowBytes = (width + 7) / 8;
    uint8_t *bits = malloc((size_t)rowBytes * height);
    uint8_t **rows = malloc(sizeof(uint8_t *) * height);
    if (bits == NULL || rows == NULL || fread(bits, rowBytes, height, file) != (size_t)height) {
        fprintf(stderr, "%s: short image\n", argv[1]);
        return 1;
    }
    fclose(file);
    for (int r = 0; r < height; ++r) rows[r] = bits + (size_t)rowBytes * r;

    LibraryParams params = {0, ModeStandard};
    int32_t status = LoadJapaneseLibrary(&params);
    if (status != StatusOk) {
        fprintf(stderr, "load failed: status %d\n", (int)status);
        return 1;
    }
    /* Zeroing leaves top and left at 0, so with bottom and right set to the full size the region
       is the whole image. */
    CharImage image = {0};
    image.mode = ModeStandard;
    image.rows = rows;
    image.bottom = height;
    image.right = width;
    image.extent1 = width;
    image.extent2 = height;
    RecogResult result;
    status = RecogJapaneseChar(&image, &result);
    /* Freed before the status is tested, so both outcomes release the model; result belongs to the
       caller and stays readable. */
    FreeJapaneseLibrary(&params);
    if (status != StatusOk) {
        fprintf(stderr, "recognition failed: status %d\n", (int)status);
        return 1;
    }
    printf("U+%04X\n", (unsigned)result.codes[0]);
    free(rows);
    free(bits);
    return 0;
}

// stb's implementations for the web build. Natively they come compiled in Debian's libstb; the web build
// has only the headers, so the parts the renderer uses (images in and out, the font rasteriser and its
// rectangle packer) are compiled here once.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

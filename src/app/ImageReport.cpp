/*
 * Builds an HTML table of images and writes picture files next to it. AccountImage turns each
 * entry into byte counts, which are summed for the totals and used to sort the rows; the row
 * position then decides the file names. For an image with readable pixels, a temporary copy
 * supplies one buffer that feeds both MakeThumbnail and WritePixelsAsPNG. The counts are taken
 * before any copy is made, so the copies cannot change the figures.
 */
#include "app/ImageReport.h"

#include "common/Format.h"
#include "common/StringUtils.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace Lume {

namespace {

// The page repeats this size as literal WIDTH=64 HEIGHT=64 attributes, so a change here has to be
// made there as well.
constexpr int kThumbnailSize = 64;
constexpr int64_t kColorTableBytes = 1024;

std::string Grouped(int64_t value)
{
    return WStringToString(GroupThousands(value));
}

// A memory cell: its label and grouped bytes when present, else the blank entity.
std::string MemoryCell(const char* label, int64_t bytes)
{
    return bytes ? std::string(label) + "<BR>" + Grouped(bytes) : "&nbsp;";
}

std::string FlagCell(const char* label, bool set)
{
    return set ? label : "&nbsp;";
}

// Lends pixels to the image writers without handing them over.
class BorrowedImage : public ImageLib::Image {
public:
    BorrowedImage(int width, int height, uint32_t* pixels) : ImageLib::Image(width, height, pixels) {}
    // This body runs before the base destructor, which then finds a null mBits; the pixels stay
    // with the caller and must outlive this object.
    ~BorrowedImage() override { mBits = nullptr; }
};

} // namespace

bool WritePixelsAsPNG(const std::string& hostPath, int width, int height, uint32_t* pixels)
{
    const BorrowedImage image(width, height, pixels);
    return ImageLib::WritePNGImage(hostPath, &image);
}

ImageMemory AccountImage(const MemoryImage& image, int64_t surfaceBytes)
{
    // Widening before the multiplication keeps large images from overflowing int. For 100 x 50,
    // pixels is 5000, so mBits counts 20000 bytes and the palettized form 5000 + 1024 = 6024.
    const int64_t pixels = int64_t(image.mWidth) * image.mHeight;
    ImageMemory memory;
    if (image.mBits)
        memory.bits = 4 * pixels;
    memory.surface = surfaceBytes;
    if (image.mColorTable)
        memory.palettized = pixels + kColorTableBytes;
    // With a colour table the native data counts as a fixed 1024 bytes whatever the image's size;
    // without one it is four bytes a pixel.
    if (image.mNativeAlphaData)
        memory.native = image.mColorTable ? kColorTableBytes : 4 * pixels;
    if (image.mRLAlphaData)
        memory.rlAlpha = pixels;
    if (image.mRLAdditiveData)
        memory.rlAdditive = pixels;
    if (image.mTextureData) {
        memory.texture = image.mTextureData->mTextureBytes;
        memory.textureFormat = image.mTextureData->mFormat;
    }
    return memory;
}

std::unique_ptr<ImageLib::Image> MakeThumbnail(const uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    auto thumbnail = std::unique_ptr<ImageLib::Image>(ImageLib::AllocateImage(kThumbnailSize, kThumbnailSize));
    if (!thumbnail)
        return nullptr;
    for (int y = 0; y < kThumbnailSize; ++y) {
        // Adding 0.5 aims at the middle of a thumbnail cell. With height 128, y = 0 gives 64 / 64
        // = row 1 and y = 63 gives 8128 / 64 = row 127. The factor stays at or below 63.5, so the
        // row stays below height; a source smaller than 64 repeats pixels.
        const int64_t sourceY = int64_t((y + 0.5) * height) / kThumbnailSize;
        for (int x = 0; x < kThumbnailSize; ++x) {
            const int64_t sourceX = int64_t((x + 0.5) * width) / kThumbnailSize;
            thumbnail->mBits[y * kThumbnailSize + x] = pixels[sourceX + sourceY * width];
        }
    }
    return thumbnail;
}

void WriteImageReportFiles(const std::string& hostFolder, const std::vector<ImageReportEntry>& images,
                           const std::string& headerTime)
{
    std::ofstream page(hostFolder + "/imagelist.html");
    // Flushing after each line puts the rows finished so far in the file even if a later image
    // ends the run.
    const auto line = [&page](const std::string& text) { page << text << '\n' << std::flush; };

    std::vector<ImageMemory> memory;
    memory.reserve(images.size());
    ImageMemory totals;
    for (const ImageReportEntry& entry : images) {
        // memory stays parallel to images, so one index reaches an entry and its byte counts. The
        // entry's image pointer is dereferenced here and must not be null.
        memory.push_back(AccountImage(*entry.image, entry.surfaceBytes));
        const ImageMemory& item = memory.back();
        totals.bits += item.bits;
        totals.palettized += item.palettized;
        totals.surface += item.surface;
        totals.texture += item.texture;
        totals.native += item.native;
        totals.rlAlpha += item.rlAlpha;
        totals.rlAdditive += item.rlAdditive;
    }
    // Indices are sorted instead of entries, which leaves both vectors in place. With totals of
    // 10, 30 and 30 bytes the order becomes 1, 2, 0.
    std::vector<size_t> order(images.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&memory](size_t a, size_t b) { return memory[a].Total() > memory[b].Total(); });

    line("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + headerTime + "</B></FONT><BR>");
    line("Total Image Allocation: " + Grouped(totals.Total()) + " bytes<BR>");
    line("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");
    for (size_t k = 0; k < order.size(); ++k) {
        MemoryImage& image = *images[order[k]].image;
        const ImageMemory& item = memory[order[k]];
        // k is the row's place after sorting, not the index in images, so img0000.png belongs to
        // the largest image.
        const std::string imageName = FormatString("img%04d.png", int(k));
        const std::string thumbName = FormatString("thumb%04d.jpg", int(k));
        line("<TR>");
        line("<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>");
        line("<TD ALIGN=RIGHT>" +
             FormatString("%d x %d<BR>%s bytes", image.mWidth, image.mHeight, Grouped(item.Total()).c_str()) +
             "</TD>");
        const std::string textureCell =
            item.texture ? std::string("Texture<BR>") + TextureFormatName(item.textureFormat) + "<BR>" +
                               Grouped(item.texture)
                         : "&nbsp;";
        // The order of these cells fixes the columns: with the two cells above they make 14, and
        // the totals row has to match them.
        const std::string cells[] = {
            MemoryCell("mBits", item.bits),
            MemoryCell("Palletized", item.palettized),
            MemoryCell("DDSurface", item.surface),
            textureCell,
            FlagCell("Volatile", image.mIsVolatile),
            FlagCell("Forced", image.mForcedMode),
            FlagCell("HasAlpha", image.mHasAlpha),
            FlagCell("HasTrans", image.mHasTrans),
            MemoryCell("NativeAlpha", item.native),
            MemoryCell("RLAlpha", item.rlAlpha),
            MemoryCell("RLAdditive", item.rlAdditive),
            image.mFilePath.empty() ? std::string("&nbsp;") : image.mFilePath,
        };
        for (const std::string& cell : cells)
            line("<TD>" + cell + "</TD>");
        line("</TR>");

        // A copy, so that the report leaves the live image's representations alone.
        // Images without pixels (empty, or surfaces that cannot be read) get their
        // row only.
        if (image.mWidth <= 0 || image.mHeight <= 0)
            continue;
        MemoryImage copy(image);
        // A surface that could not be read lends nothing to the copy.
        if (!copy.mBits && !copy.mColorTable && !copy.mNativeAlphaData)
            continue;
        uint32_t* pixels = copy.GetBits();
        if (const auto thumbnail = MakeThumbnail(pixels, copy.mWidth, copy.mHeight))
            ImageLib::WriteJPEGImage(hostFolder + "/" + thumbName, thumbnail.get());
        WritePixelsAsPNG(hostFolder + "/" + imageName, copy.mWidth, copy.mHeight, pixels);
    }
    line("<TR>");
    line("<TD>Totals</TD>");
    // These five sums stand under the size, mBits, Palletized, DDSurface and texture columns; the
    // four blanks after them cover the flags.
    for (const int64_t sum : {totals.Total(), totals.bits, totals.palettized, totals.surface, totals.texture})
        line("<TD>" + Grouped(sum) + "</TD>");
    for (int flag = 0; flag < 4; ++flag)
        line("<TD>&nbsp;</TD>");
    for (const int64_t sum : {totals.native, totals.rlAlpha, totals.rlAdditive})
        line("<TD>" + Grouped(sum) + "</TD>");
    line("<TD>&nbsp;</TD>");
    line("</TR>");
    line("</TABLE></CENTER></BODY></HTML>");
}

} // namespace Lume

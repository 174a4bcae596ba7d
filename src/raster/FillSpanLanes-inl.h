// The lane operations and span loop of the vector span routines over the vectors of D, included
// by FillSpans-inl.h once for each vector width it draws with, inside a namespace of its own that
// names D. Every lane does, in 32-bit unsigned arithmetic, exactly what the scalar pixel operations
// of GouraudFill.cpp and TexturedPixel.h do; branches become masks.
// NOLINT(build/header_guard): included more than once on purpose.

using V = hn::Vec<D>;
using M = hn::Mask<D>;
using DI = hn::RebindToSigned<D>;
using DF = hn::RebindToFloat<D>;
using D16 = hn::Rebind<uint16_t, D>;
using D16x2 = hn::Repartition<uint16_t, D>;

HWY_INLINE V K(uint32_t value)
{
    return hn::Set(D(), value);
}

template <int kShift> HWY_INLINE V Byte(V v)
{
    return hn::And(hn::ShiftRight<kShift>(v), K(0xFF));
}

// How a vector of texels is read. kChecked tests every index against the pixel count (transparent
// black past it); kGather reads indices known to be inside; kRow serves a vector whose lanes all
// read one texture row no more than a vector wide (an axis-aligned span at or above the texture's
// size) from one contiguous load, moved into place; kRowPair serves a filtered vector whose lanes
// read one row no more than two vectors wide (columns advancing by up to two a pixel, as a blit
// of a width that is no power of two drifts past one) from two loads. kRowCross and kRowPairCross
// serve, as kRow and kRowPair do, the one filtered vector of a span whose lanes sample two
// neighbouring texture rows (v crossing a row's edge): three rows are read, and each lane takes
// the pair that its own row starts. kRowTail reads as kRow does, for a span's last pixels: a
// fetch of its own, so that the tail's copy of the pixel routine is not one more caller of the
// vector loop's (the compiler then stops inlining that one into the loop); a whole-pixel tail's
// lanes past the span are kept within the vector it loads.
enum class Fetch { kChecked, kGather, kRow, kRowPair, kRowCross, kRowPairCross, kRowTail };

using VF = hn::Vec<DF>;

// 1 / y, correctly rounded, for y in 1..256: the divisor of Quotient.
HWY_INLINE VF Reciprocal(V y)
{
    return hn::Div(hn::Set(DF(), 1.0f), hn::ConvertTo(DF(), hn::BitCast(DI(), y)));
}

// x / y truncated, for x below 2^17 and y in 1..256 given as Reciprocal(y); exact where the quotient
// is below 256, and at least 255 where it is not. Below 256 the product and its sum with 2^-10
// stray from x / y by at most 2^-15, while a quotient that is not whole lies at least 1 / 256
// below the next whole number: the nudge lifts whole quotients clear of their rounding error
// without reaching the next whole number from any other. The sum also takes away one half, so
// that it lies strictly within half of the quotient q, never on a tie; adding 1.5 * 2^23 (the sum
// then lies where floats are whole numbers) rounds it to q and leaves q in the low bits: a
// cheaper truncation than a conversion that guards against overflow.
HWY_INLINE V Quotient(V x, VF reciprocal)
{
    const VF t = hn::MulAdd(hn::ConvertTo(DF(), hn::BitCast(DI(), x)), reciprocal,
                            hn::Set(DF(), 1.0f / 1024 - 0.5f));
    const VF rounded = hn::Add(t, hn::Set(DF(), 12582912.0f));
    return hn::And(hn::BitCast(D(), rounded), K(0x003FFFFF));
}

// min(n / divisor, 255) for the numerators n of the 16-bit lanes of sum, each saturated to 2^16 - 1,
// and one divisor (1..256) for them all: see kBlendDivisionSteps.
HWY_INLINE hn::Vec<D16x2> QuotientsByOne(hn::Vec<D16x2> sum, uint32_t divisor)
{
    const D16x2 d16;
    const BlendDivisionStep& step = kBlendDivisionSteps[divisor];
    const auto scaled =
        hn::MulHigh(hn::SaturatedAdd(sum, hn::Set(d16, step.increment)), hn::Set(d16, step.multiplier));
    return hn::Min(hn::ShiftRightSame(scaled, static_cast<int>(step.shift)), hn::Set(d16, uint16_t{255}));
}

HWY_INLINE V Pack565(V c)
{
    return hn::Or(hn::Or(hn::And(hn::ShiftRight<8>(c), K(0xF800)), hn::And(hn::ShiftRight<5>(c), K(0x07E0))),
                  hn::And(hn::ShiftRight<3>(c), K(0x001F)));
}
HWY_INLINE V Pack555(V c)
{
    return hn::Or(hn::Or(hn::And(hn::ShiftRight<9>(c), K(0x7C00)), hn::And(hn::ShiftRight<6>(c), K(0x03E0))),
                  hn::And(hn::ShiftRight<3>(c), K(0x001F)));
}

// Lane forms of the format policies: pixels travel as 32-bit lanes, 16-bit ones zero-extended.
template <class Format> struct LaneFormat;

struct LaneFormat32 {
    using Pixel = uint32_t;
    static V Load(const Pixel* p) { return hn::LoadU(D(), p); }
    static void Store(V v, Pixel* p) { hn::StoreU(v, D(), p); }
    static V OpaquePacked(V c) { return hn::Or(c, K(0xFF000000)); }
    static V OpaqueFixed(V r, V g, V b)
    {
        return hn::Or(hn::Or(K(0xFF000000), hn::And(r, K(0xFFFF0000))),
                      hn::Or(hn::And(hn::ShiftRight<8>(g), K(0xFF00)), hn::And(hn::ShiftRight<16>(b), K(0xFF))));
    }
};

template <> struct LaneFormat<Format8888> : LaneFormat32 {
    // The blend of lanes that divide by 256, two channels to a 32-bit lane in 16-bit halves:
    // (dc * da) >> 8 and its product with k stay below 2^16, and a sum with pc * 256 that
    // saturates at 2^16 - 1 is one whose quotient is clamped to 255 all the same.
    HWY_INLINE static V BlendOverOpaque(V d, V da, V k, V p)
    {
        const D16x2 d16;
        const auto pair = [&](V channels) { return hn::BitCast(d16, channels); };
        const auto da16 = pair(hn::Or(da, hn::ShiftLeft<16>(da)));
        const auto k16 = pair(hn::Or(k, hn::ShiftLeft<16>(k)));
        const auto channel = [&](V dc, V pc) {
            const auto kept = hn::Mul(hn::ShiftRight<8>(hn::Mul(pair(dc), da16)), k16);
            const auto sum = hn::SaturatedAdd(kept, hn::ShiftLeft<8>(pair(pc)));
            return hn::BitCast(D(), hn::Min(hn::ShiftRight<8>(sum), hn::Set(d16, uint16_t{255})));
        };
        const V redBlue = channel(hn::And(d, K(0x00FF00FF)), hn::And(p, K(0x00FF00FF)));
        const V green = channel(hn::And(hn::ShiftRight<8>(d), K(0xFF)), Byte<8>(p));
        return hn::Or(hn::Or(K(0xFF000000), redBlue), hn::ShiftLeft<8>(green));
    }

    // The blend of lanes that all divide by one outA (1..256), as a destination of one alpha
    // throughout gives, in the 16-bit halves of BlendOverOpaque: a numerator that saturates at
    // 2^16 - 1 is one whose quotient is clamped to 255 all the same.
    HWY_INLINE static V BlendByOne(V d, V da, V k, V p, uint32_t outA)
    {
        const D16x2 d16;
        const auto pair = [&](V channels) { return hn::BitCast(d16, channels); };
        const auto da16 = pair(hn::Or(da, hn::ShiftLeft<16>(da)));
        const auto k16 = pair(hn::Or(k, hn::ShiftLeft<16>(k)));
        const auto channel = [&](V dc, hn::Vec<D16x2> pc256) {
            const auto kept = hn::Mul(hn::ShiftRight<8>(hn::Mul(pair(dc), da16)), k16);
            return hn::BitCast(D(), QuotientsByOne(hn::SaturatedAdd(kept, pc256), outA));
        };
        // pc * 256 for red and blue: the 16-bit shift drops the bytes beside them.
        const V redBlue = channel(hn::And(d, K(0x00FF00FF)), hn::ShiftLeft<8>(pair(p)));
        const V green = channel(hn::And(hn::ShiftRight<8>(d), K(0xFF)), pair(hn::And(p, K(0xFF00))));
        return hn::Or(hn::Or(K((outA - 1) << 24), redBlue), hn::ShiftLeft<8>(green));
    }

    // The lanes of used are those whose result is kept; the others may hold anything.
    HWY_INLINE static V Blend(V d, V sa, V p, M used)
    {
        const D16x2 d16;
        const V da = hn::ShiftRight<24>(d);
        const V k = hn::Sub(K(256), sa);
        // 256 - (((256 - da) * k) >> 8) is sa plus da * k / 256 rounded up, and da * k + 255 stays
        // below 2^16: a 16-bit product in the low half of each lane.
        const V daK = hn::BitCast(D(), hn::Mul(hn::BitCast(d16, da), hn::BitCast(d16, k)));
        const V outA = hn::Add(sa, hn::ShiftRight<8>(hn::Add(daK, K(255))));
        // Over an opaque destination every used lane divides by 256: a shift, exact.
        if (hn::AllFalse(D(), hn::AndNot(hn::Eq(outA, K(256)), used)))
            return BlendOverOpaque(d, da, k, p);
        const uint32_t first = hn::GetLane(outA);
        if (hn::AllFalse(D(), hn::AndNot(hn::Eq(outA, K(first)), used))) {
            // Sa and Da both 0 would divide by zero: nothing is laid over nothing.
            return first == 0 ? d : BlendByOne(d, da, k, p, first);
        }
        // ((dc * da) >> 8) * k in 16-bit halves, red and blue in one vector: the product of two
        // bytes, and that of its top byte with k (at most 256), stay below 2^16. The numerators,
        // their sums with pc * 256, need 17 bits and go back to whole lanes.
        const auto pair = [&](V channels) { return hn::BitCast(d16, channels); };
        const auto da16 = pair(hn::Or(da, hn::ShiftLeft<16>(da)));
        const auto k16 = pair(hn::Or(k, hn::ShiftLeft<16>(k)));
        const auto kept = [&](V channels) {
            return hn::BitCast(D(), hn::Mul(hn::ShiftRight<8>(hn::Mul(pair(channels), da16)), k16));
        };
        const V keptRedBlue = kept(hn::And(d, K(0x00FF00FF)));
        const V red = hn::Add(hn::ShiftRight<16>(keptRedBlue), hn::And(hn::ShiftRight<8>(p), K(0xFF00)));
        const V green = hn::Add(kept(Byte<8>(d)), hn::And(p, K(0xFF00)));
        const V blue = hn::Add(hn::And(keptRedBlue, K(0xFFFF)), hn::ShiftLeft<8>(Byte<0>(p)));
        // A zero divisor is only ever seen by lanes that keep their pixel.
        const VF reciprocal = Reciprocal(hn::Max(outA, K(1)));
        const V blended = hn::Or(hn::Or(hn::ShiftLeft<24>(hn::Sub(outA, K(1))),
                                        hn::ShiftLeft<16>(hn::Min(Quotient(red, reciprocal), K(255)))),
                                 hn::Or(hn::ShiftLeft<8>(hn::Min(Quotient(green, reciprocal), K(255))),
                                        hn::Min(Quotient(blue, reciprocal), K(255))));
        return hn::IfThenElse(hn::Eq(outA, K(0)), d, blended);
    }
};

template <> struct LaneFormat<Format888> : LaneFormat32 {
    HWY_INLINE static V Blend(V d, V sa, V p, M)
    {
        const V weight = hn::Sub(K(255), sa);
        const V redBlue = hn::And(hn::ShiftRight<8>(hn::Mul(hn::And(d, K(0x00FF00FF)), weight)), K(0x00FF00FF));
        const V green = hn::And(hn::ShiftRight<8>(hn::Mul(hn::And(d, K(0x0000FF00)), weight)), K(0x0000FF00));
        return hn::Or(hn::Or(K(0xFF000000), hn::Add(hn::And(p, K(0x00FF00FF)), redBlue)),
                      hn::Add(hn::And(p, K(0x0000FF00)), green));
    }
};

struct LaneFormat16 {
    using Pixel = uint16_t;
    static V Load(const Pixel* p) { return hn::PromoteTo(D(), hn::LoadU(D16(), p)); }
    // Lanes hold values below 2^16, so the saturating narrowing keeps them as they are.
    static void Store(V v, Pixel* p) { hn::StoreU(hn::DemoteTo(D16(), hn::BitCast(DI(), v)), D16(), p); }
};

template <> struct LaneFormat<Format565> : LaneFormat16 {
    static V OpaquePacked(V c) { return Pack565(c); }
    static V OpaqueFixed(V r, V g, V b)
    {
        return hn::Or(hn::Or(hn::And(hn::ShiftRight<8>(r), K(0xF800)), hn::And(hn::ShiftRight<13>(g), K(0x07E0))),
                      hn::And(hn::ShiftRight<19>(b), K(0x001F)));
    }
    HWY_INLINE static V Blend(V d, V sa, V p, M)
    {
        const V k = hn::ShiftRight<3>(hn::Sub(K(255), sa));
        const V redBlue = hn::ShiftRight<5>(hn::Mul(hn::And(d, K(0xF81F)), k));
        const V green = hn::ShiftRight<5>(hn::Mul(hn::And(d, K(0x07E0)), k));
        const V scaled = hn::Xor(hn::And(hn::Xor(green, redBlue), K(0x07E0)), redBlue);
        return hn::And(hn::Add(scaled, Pack565(p)), K(0xFFFF));
    }
};

template <> struct LaneFormat<Format555> : LaneFormat16 {
    static V OpaquePacked(V c) { return Pack555(c); }
    static V OpaqueFixed(V r, V g, V b)
    {
        return hn::Or(hn::Or(hn::And(hn::ShiftRight<9>(r), K(0x7C00)), hn::And(hn::ShiftRight<14>(g), K(0x03E0))),
                      hn::And(hn::ShiftRight<19>(b), K(0x001F)));
    }
    HWY_INLINE static V Blend(V d, V sa, V p, M)
    {
        const V k = hn::ShiftRight<3>(hn::Sub(K(255), sa));
        const V scaled =
            hn::Or(hn::And(hn::ShiftRight<5>(hn::Mul(hn::And(d, K(0x7C1F)), k)), K(0x7C1F)),
                   hn::And(hn::ShiftRight<5>(hn::Mul(hn::And(d, K(0x03E0)), k)), K(0x03E0)));
        return hn::And(hn::Add(scaled, Pack555(p)), K(0xFFFF));
    }
};

// ---- Gouraud

template <class Format> struct GouraudLanes {
    using LF = LaneFormat<Format>;
    static constexpr int kFields = 4;

    static constexpr bool kReadsDest = true;

    // The source term of the blend: the straight colour scaled by sa.
    HWY_INLINE static V Source(V sa, V r, V g, V b)
    {
        if constexpr (Format::kCode == kPixelFormat8888) {
            return hn::Or(hn::Or(hn::ShiftLeft<16>(hn::ShiftRight<24>(hn::Mul(r, sa))),
                                 hn::ShiftLeft<8>(hn::And(
                                     hn::ShiftRight<16>(hn::Mul(hn::ShiftRight<8>(g), sa)), K(0xFF)))),
                          hn::And(hn::ShiftRight<8>(hn::Mul(hn::ShiftRight<16>(b), sa)), K(0xFF)));
        } else {
            return hn::Or(hn::Or(hn::ShiftLeft<16>(hn::ShiftRight<8>(hn::Mul(Byte<16>(r), sa))),
                                 hn::ShiftLeft<8>(hn::ShiftRight<8>(hn::Mul(Byte<16>(g), sa)))),
                          hn::ShiftRight<8>(hn::Mul(Byte<16>(b), sa)));
        }
    }

    template <Fetch> static V Pixel(V dest, const V* f, const SpanContext&)
    {
        const V a = f[0], r = f[1], g = f[2], b = f[3];
        const V sa = hn::ShiftRight<16>(a);
        const V source = Source(sa, r, g, b);
        const M opaque = hn::Gt(a, K(0xF00000));
        const M blend = hn::AndNot(opaque, hn::Gt(a, K(0x80000)));
        V out = hn::IfThenElse(opaque, LF::OpaqueFixed(r, g, b), dest);
        if (!hn::AllFalse(D(), blend))
            out = hn::IfThenElse(blend, LF::Blend(dest, sa, source, blend), out);
        return out;
    }

    // A flat opaque span is one pixel value repeated.
    static bool FillsFlat(const uint32_t* value, const uint32_t* step, uint32_t& pixel)
    {
        if ((step[0] | step[1] | step[2] | step[3]) != 0 || value[0] <= 0xF00000)
            return false;
        pixel = Format::OpaqueFixed(value[1], value[2], value[3]);
        return true;
    }

    // A flat blended span lays one source term with one alpha over every pixel: the alpha and
    // the source once, into every lane.
    static bool BlendsFlat(const uint32_t* value, const uint32_t* step, V& sa, V& source)
    {
        if ((step[0] | step[1] | step[2] | step[3]) != 0 || value[0] > 0xF00000 || value[0] <= 0x80000)
            return false;
        sa = K(value[0] >> 16);
        source = Source(sa, K(value[1]), K(value[2]), K(value[3]));
        return true;
    }

    static Fetch FetchOf(int64_t, const uint32_t*, const uint32_t*, const SpanContext&) { return Fetch::kGather; }
};

// ---- Textured

// Modulate for multipliers of at most 255, in 16-bit multiplications: red and blue in one, a byte
// times such a multiplier staying below 2^16; green in place, as the high half of its product.
HWY_INLINE V ModulateBytes(V c, V mr, V mg, V mb)
{
    const D16x2 d16;
    const V redBlue = hn::BitCast(D(), hn::ShiftRight<8>(hn::Mul(hn::BitCast(d16, hn::And(c, K(0x00FF00FF))),
                                                                 hn::BitCast(d16, hn::Or(hn::ShiftLeft<16>(mr), mb)))));
    const V green =
        hn::BitCast(D(), hn::MulHigh(hn::BitCast(d16, hn::And(c, K(0x0000FF00))), hn::BitCast(d16, mg)));
    return hn::Or(redBlue, hn::ShiftLeft<8>(green));
}

HWY_INLINE V Modulate(V c, V mr, V mg, V mb)
{
    return hn::Or(hn::Or(hn::ShiftLeft<16>(hn::And(hn::ShiftRight<8>(hn::Mul(Byte<16>(c), mr)), K(0xFF))),
                         hn::ShiftLeft<8>(hn::And(hn::ShiftRight<8>(hn::Mul(Byte<8>(c), mg)), K(0xFF)))),
                  hn::And(hn::ShiftRight<8>(hn::Mul(Byte<0>(c), mb)), K(0xFF)));
}

HWY_INLINE V Premultiply(V c, V alpha)
{
    return hn::Or(hn::And(hn::ShiftRight<8>(hn::Mul(hn::And(c, K(0x00FF00FF)), alpha)), K(0x00FF00FF)),
                  hn::And(hn::ShiftRight<8>(hn::Mul(hn::And(c, K(0x0000FF00)), alpha)), K(0x0000FF00)));
}


template <Fetch kFetch> HWY_INLINE V Texels(const FillTexture& texture, V index)
{
    const DI di;
    if constexpr (kFetch == Fetch::kChecked) {
        const M inside = hn::Lt(index, K(texture.pixelCount));
        const V safe = hn::IfThenElseZero(inside, index);
        return hn::IfThenElseZero(inside, hn::GatherIndex(D(), texture.texels, hn::BitCast(di, safe)));
    } else {
        return hn::GatherIndex(D(), texture.texels, hn::BitCast(di, index));
    }
}

// The texel at index and its right-hand neighbour, for every lane: one 64-bit read per lane,
// half the elements of two gathers. Both texels must lie inside the texture.
HWY_INLINE void TexelPairs(const FillTexture& texture, V index, V& left, V& right)
{
    const D d;
    const DI di;
    const hn::Repartition<int64_t, D> di64;
    const hn::Half<DI> half;
    const auto signedIndex = hn::BitCast(di, index);
    const auto offsetLow = hn::ShiftLeft<2>(hn::PromoteTo(di64, hn::LowerHalf(half, signedIndex)));
    const auto offsetHigh = hn::ShiftLeft<2>(hn::PromoteTo(di64, hn::UpperHalf(half, signedIndex)));
    // Texel bytes in pairs: the lower half of each 64-bit element is the texel at the index.
    const auto* base = reinterpret_cast<const int64_t*>(texture.texels);
    const V low = hn::BitCast(d, hn::GatherOffset(di64, base, offsetLow));
    const V high = hn::BitCast(d, hn::GatherOffset(di64, base, offsetHigh));
    left = hn::ConcatEven(d, high, low);
    right = hn::ConcatOdd(d, high, low);
}

// The texels of row-relative lanes: lane i takes texel first + offset[i].
HWY_INLINE V RowTexels(const uint32_t* first, V offset)
{
    return hn::TableLookupLanes(hn::LoadU(D(), first), hn::IndicesFromVec(D(), offset));
}

// The texels of row-relative lanes reaching past one vector: lane i takes texel first + offset[i]
// and its right-hand neighbour, for offsets up to two vectors less two.
HWY_INLINE void RowTexelPairs(const uint32_t* first, V offset, V& left, V& right)
{
    const D d;
    const size_t lanes = hn::Lanes(d);
    const V low = hn::LoadU(d, first);
    const V high = hn::LoadU(d, first + lanes);
    const auto pick = [&](V at) {
        const auto indices = hn::IndicesFromVec(d, hn::And(at, K(static_cast<uint32_t>(lanes - 1))));
        return hn::IfThenElse(hn::Lt(at, K(static_cast<uint32_t>(lanes))), hn::TableLookupLanes(low, indices),
                              hn::TableLookupLanes(high, indices));
    };
    left = pick(offset);
    right = pick(hn::Add(offset, K(1)));
}

// Asks for the texels a row below row: the next span down a picture reads them where this one
// reads row, and a row's first read of them otherwise waits on the memory (no fault past the
// texture: only a hint).
HWY_INLINE void PrefetchRowBelow(const uint32_t* row, uint32_t width)
{
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(row) + uintptr_t{width} * 4));
}

// Cell index of a bilinear sample coordinate: the arithmetic shift of the scalar fetch.
HWY_INLINE V CellOf(V sample)
{
    return hn::BitCast(D(), hn::ShiftRight<16>(hn::BitCast(DI(), sample)));
}

template <class Format, int kEntry> struct TexturedLanes {
    using Scalar = TexturedPixel<Format, kEntry>;
    using LF = LaneFormat<Format>;
    static constexpr bool kAlpha = Scalar::kAlpha;
    static constexpr bool kBilinear = Scalar::kBilinear;
    static constexpr bool kVertexColor = Scalar::kVertexColor;
    static constexpr bool kModulated = Scalar::kModulated;
    static constexpr int kFields = kVertexColor ? 6 : 2;
    static constexpr int kU = kVertexColor ? 4 : 0;

    static constexpr bool kReadsDest = kAlpha || kModulated;

    // Lanes of draw are laid: at kOpaqueAlpha and above written opaque, below it blended; the
    // blend is only worked out when some lane needs it.
    template <bool kStraight> HWY_INLINE static V Lay(V dest, V color, V alpha, M draw)
    {
        const D d;
        const M opaque = hn::Gt(alpha, K(kOpaqueAlpha - 1));
        V out = hn::IfThenElse(hn::And(draw, opaque), LF::OpaquePacked(color), dest);
        const M blend = hn::AndNot(opaque, draw);
        if (!hn::AllFalse(d, blend)) {
            const V source = kStraight ? Premultiply(color, alpha) : color;
            out = hn::IfThenElse(blend, LF::Blend(dest, alpha, source, blend), out);
        }
        return out;
    }

    // A filtered colour (premultiplied) and its alpha, modulated and laid over dest.
    HWY_INLINE static V LayFiltered(V dest, V color, V weightSum, V ma, V mr, V mg, V mb)
    {
        const V skip = K(kSkipAlpha);
        if constexpr (!kModulated) {
            if constexpr (kAlpha)
                return Lay<false>(dest, color, weightSum, hn::Gt(weightSum, skip));
            else
                return LF::OpaquePacked(color);
        } else {
            const V source = Modulate(Modulate(color, mr, mg, mb), ma, ma, ma);
            if constexpr (kAlpha) {
                const V sourceAlpha = hn::ShiftRight<8>(hn::Mul(weightSum, ma));
                const M draw = hn::And(hn::Gt(weightSum, skip), hn::Gt(sourceAlpha, skip));
                return Lay<false>(dest, source, sourceAlpha, draw);
            } else {
                const M all = hn::FirstN(D(), hn::Lanes(D()));
                return Lay<false>(dest, source, hn::ShiftRight<8>(hn::Mul(ma, K(255))), all);
            }
        }
    }

    // The weight of the tap nearest a filtered sample (u and v less kHalfTexel): the larger of each
    // axis's two factors, multiplied as WeighBilinear multiplies them. Odd fractions never tie.
    HWY_INLINE static V NearestTapWeight(V u, V v)
    {
        const V fx = hn::Or(hn::And(hn::Sub(u, K(kHalfTexel)), K(0xFFFF)), K(1));
        const V fy = hn::Or(hn::And(hn::Sub(v, K(kHalfTexel)), K(0xFFFF)), K(1));
        const V x = hn::Max(fx, hn::Sub(K(0x10000), fx));
        const V y = hn::Max(fy, hn::Sub(K(0x10000), fy));
        return hn::ShiftRight<16>(hn::Mul(x, y));
    }

    // A filtered pixel whose sample lies near a texel's corner (CornerTexelIndex), the texel there
    // given with its tap's weight: the other three taps add nothing, so the filter is that texel
    // scaled by its alpha weight ((weight * a) >> 16), whatever the others hold. On the corner
    // itself (both fractions zero, forced to one) the weight is 0xFFFE.
    HWY_INLINE static V CornerTexelPixel(V dest, V texel, V weight, const SpanContext& context)
    {
        const V alphaWeight = hn::ShiftRight<16>(hn::Mul(weight, hn::ShiftRight<24>(texel)));
        const Modulation& m = context.drawColor;
        return LayFiltered(dest, ModulateBytes(texel, alphaWeight, alphaWeight, alphaWeight), alphaWeight,
                           K(m.a), K(m.r), K(m.g), K(m.b));
    }

    // How far (in 1/65536 of a texel) a sample may lie from its nearest texel corner, on each axis,
    // for the filter to read that corner's texel alone. The other taps then have a factor of at
    // most 257 (the odd fraction, or 0x10000 less it), so a weight of at most 256 (the factor times
    // one below 0x10000, shifted down by 16), and an alpha weight of (256 * 255) >> 16 = 0 at most.
    // One more breaks it: a fraction of 258 is forced to 259, and with a lean of 0xFFFF on the
    // other axis weighs 258, which gives an opaque texel an alpha weight of one.
    static constexpr int64_t kCornerReach = 257;

    // For a filtered span of a draw colour whose every sample lies within kCornerReach of a texel
    // corner, one corner a pixel along one row (a picture drawn at its size on whole pixels, or
    // through a transform that rounds a hair off them), the index of the texel at the first
    // pixel's corner, when the texels of every pixel lie inside the texture; else -1. The corner
    // nearest a sample (u - kHalfTexel) lies at u's whole part, the sample (u & 0xFFFF) - kHalfTexel
    // from it. u advances by a texel and a drift a pixel, v by its drift alone: the offsets move
    // linearly, so they lie within reach throughout when they do at both ends, and the corners
    // then stay one texel apart in one row. The columns stay below 2^15 and the rows below 2^15, so
    // the scalar fetch's index arithmetic does not wrap.
    static int64_t CornerTexelIndex(int64_t count, const uint32_t* value, const uint32_t* step,
                                    const FillTexture& texture)
    {
        if constexpr (!kBilinear || kVertexColor) {
            return -1;
        } else {
            const int64_t u = value[kU];
            const int64_t v = value[kU + 1];
            const int64_t last = count - 1;
            const int64_t columnDrift = int64_t{static_cast<int32_t>(step[kU])} - 0x10000;
            const int64_t rowDrift = static_cast<int32_t>(step[kU + 1]);
            const int64_t columnOffset = (u & 0xFFFF) - kHalfTexel;
            const int64_t rowOffset = (v & 0xFFFF) - kHalfTexel;
            const auto near = [](int64_t offset) { return offset >= -kCornerReach && offset <= kCornerReach; };
            if (!near(columnOffset) || !near(columnOffset + last * columnDrift) || !near(rowOffset) ||
                !near(rowOffset + last * rowDrift))
                return -1;
            const int64_t column = u >> 16;
            const int64_t row = v >> 16;
            const int64_t index = row * texture.width + column;
            if (column + count > 0x8000 || row >= 0x8000 || index + count > int64_t{texture.pixelCount})
                return -1;
            return index;
        }
    }

    // Whole-pixel routines with alpha draw nothing where every texel's alpha is at or below
    // kSkipAlpha (each of them tests it before anything else): the span loop skips such vectors
    // without touching the destination, as most of a line of text or a cut-out picture is. Only
    // vectors read from one row are tested: a gathered vector's test waits for the gather, and
    // a turned picture's spans paid more for the test than they saved.
    static constexpr bool kSkipsClear = kAlpha && !kBilinear;

    template <Fetch kFetch> HWY_INLINE static V NearestTexels(const V* f, const FillTexture& texture)
    {
        const V u = f[kU];
        const V v = f[kU + 1];
        if constexpr (kFetch == Fetch::kRow || kFetch == Fetch::kRowTail) {
            const uint32_t firstColumn = hn::GetLane(u) >> 16;
            const uint32_t* first = texture.texels + size_t{hn::GetLane(v) >> 16} * texture.width + firstColumn;
            const V offset = hn::Sub(hn::ShiftRight<16>(u), K(firstColumn));
            // The lanes past a span's last pixel may wrap round: kept within the vector read.
            if constexpr (kFetch == Fetch::kRowTail)
                return RowTexels(first, hn::And(offset, K(static_cast<uint32_t>(hn::Lanes(D()) - 1))));
            return RowTexels(first, offset);
        } else {
            const V index = hn::Add(hn::Mul(hn::ShiftRight<16>(v), K(texture.width)), hn::ShiftRight<16>(u));
            return Texels<kFetch>(texture, index);
        }
    }

    HWY_INLINE static bool AllClear(V texel)
    {
        return hn::AllFalse(D(), hn::Gt(hn::ShiftRight<24>(texel), K(kSkipAlpha)));
    }

    // The pixel operation goes into every loop that calls it: called out of line, it takes the
    // span's fields by address, and the whole span then keeps them in memory. The filtered
    // modulated ones, much larger, are left to the compiler.
    template <Fetch kFetch>
    HWY_INLINE static V Pixel(V dest, const V* f, const SpanContext& context, const V* fetched = nullptr)
        requires(!(kBilinear && kModulated))
    {
        return Shade<kFetch>(dest, f, context, fetched);
    }
    template <Fetch kFetch>
    static V Pixel(V dest, const V* f, const SpanContext& context, const V* fetched = nullptr)
        requires(kBilinear && kModulated)
    {
        return Shade<kFetch>(dest, f, context, fetched);
    }

    // fetched, where given, holds the texels NearestTexels read for the lanes.
    template <Fetch kFetch>
    HWY_INLINE static V Shade(V dest, const V* f, const SpanContext& context, const V* fetched)
    {
        const D d;
        const FillTexture& texture = *context.texture;
        V ma, mr, mg, mb;
        if constexpr (kVertexColor) {
            ma = hn::ShiftRight<16>(f[0]);
            mr = hn::ShiftRight<16>(f[1]);
            mg = hn::ShiftRight<16>(f[2]);
            mb = hn::ShiftRight<16>(f[3]);
        } else {
            ma = K(context.drawColor.a);
            mr = K(context.drawColor.r);
            mg = K(context.drawColor.g);
            mb = K(context.drawColor.b);
        }
        const V u = f[kU];
        const V v = f[kU + 1];
        const V skip = K(kSkipAlpha);
        const M all = hn::FirstN(d, hn::Lanes(d));
        if constexpr (kBilinear) {
            const V sampleU = hn::Sub(u, K(kHalfTexel));
            const V sampleV = hn::Sub(v, K(kHalfTexel));
            const V width = K(texture.width);
            const V column = CellOf(sampleU);
            const V fx = hn::Or(hn::And(sampleU, K(0xFFFF)), K(1));
            const V fy = hn::Or(hn::And(sampleV, K(0xFFFF)), K(1));
            const V gx = hn::Sub(K(0x10000), fx);
            const V gy = hn::Sub(K(0x10000), fy);
            V taps[4];
            if constexpr (kFetch == Fetch::kRowCross || kFetch == Fetch::kRowPairCross) {
                const V row = CellOf(sampleV);
                const uint32_t topRow = hn::GetLane(hn::MinOfLanes(d, row));
                const uint32_t firstColumn = hn::GetLane(column);
                const uint32_t* first = texture.texels + size_t{topRow} * texture.width + firstColumn;
                const V offset = hn::Sub(column, K(firstColumn));
                V rows[3][2];
                for (int r = 0; r < 3; ++r) {
                    const uint32_t* start = first + size_t{texture.width} * static_cast<size_t>(r);
                    if constexpr (kFetch == Fetch::kRowCross) {
                        rows[r][0] = RowTexels(start, offset);
                        rows[r][1] = RowTexels(start + 1, offset);
                    } else {
                        RowTexelPairs(start, offset, rows[r][0], rows[r][1]);
                    }
                }
                const M below = hn::Ne(row, K(topRow));
                for (int t = 0; t < 4; ++t)
                    taps[t] = hn::IfThenElse(below, rows[t / 2 + 1][t % 2], rows[t / 2][t % 2]);
            } else if constexpr (kFetch == Fetch::kRow || kFetch == Fetch::kRowPair ||
                                 kFetch == Fetch::kRowTail) {
                const uint32_t firstColumn = hn::GetLane(column);
                const uint32_t* first =
                    texture.texels + size_t{hn::GetLane(CellOf(sampleV))} * texture.width + firstColumn;
                const V offset = hn::Sub(column, K(firstColumn));
                if constexpr (kFetch == Fetch::kRow)
                    PrefetchRowBelow(first + texture.width, texture.width);
                if constexpr (kFetch != Fetch::kRowPair) {
                    taps[0] = RowTexels(first, offset);
                    taps[1] = RowTexels(first + 1, offset);
                    taps[2] = RowTexels(first + texture.width, offset);
                    taps[3] = RowTexels(first + texture.width + 1, offset);
                } else {
                    RowTexelPairs(first, offset, taps[0], taps[1]);
                    RowTexelPairs(first + texture.width, offset, taps[2], taps[3]);
                }
            } else {
                const V index = hn::Add(hn::Mul(CellOf(sampleV), width), column);
                if constexpr (kFetch == Fetch::kGather) {
                    TexelPairs(texture, index, taps[0], taps[1]);
                    TexelPairs(texture, hn::Add(index, width), taps[2], taps[3]);
                } else {
                    taps[0] = Texels<kFetch>(texture, index);
                    taps[1] = Texels<kFetch>(texture, hn::Add(index, K(1)));
                    taps[2] = Texels<kFetch>(texture, hn::Add(index, width));
                    taps[3] = Texels<kFetch>(texture, hn::Add(index, hn::Add(width, K(1))));
                }
            }
            const V weights[4] = {hn::ShiftRight<16>(hn::Mul(gx, gy)), hn::ShiftRight<16>(hn::Mul(fx, gy)),
                                  hn::ShiftRight<16>(hn::Mul(gx, fy)), hn::ShiftRight<16>(hn::Mul(fx, fy))};
            V redBlue = hn::Zero(d);
            V green = hn::Zero(d);
            V weightSum = hn::Zero(d);
            for (int t = 0; t < 4; ++t) {
                const V alphaWeight = hn::ShiftRight<16>(hn::Mul(weights[t], hn::ShiftRight<24>(taps[t])));
                redBlue = hn::Add(redBlue, hn::Mul(hn::And(taps[t], K(0x00FF00FF)), alphaWeight));
                green = hn::Add(green, hn::Mul(hn::And(taps[t], K(0x0000FF00)), alphaWeight));
                weightSum = hn::Add(weightSum, alphaWeight);
            }
            const V color = hn::Or(hn::And(hn::ShiftRight<8>(redBlue), K(0x00FF00FF)),
                                   hn::And(hn::ShiftRight<8>(green), K(0x0000FF00)));
            return LayFiltered(dest, color, weightSum, ma, mr, mg, mb);
        } else {
            const V texel = fetched != nullptr ? *fetched : NearestTexels<kFetch>(f, texture);
            if constexpr (!kModulated) {
                if constexpr (kAlpha) {
                    const V sourceAlpha = hn::ShiftRight<24>(texel);
                    return Lay<true>(dest, hn::And(texel, K(0x00FFFFFF)), sourceAlpha, hn::Gt(sourceAlpha, skip));
                } else {
                    return LF::OpaquePacked(hn::And(texel, K(0x00FFFFFF)));
                }
            } else {
                // A draw colour of bytes modulates in 16-bit halves; vertex colours may step past 255.
                const Modulation& m = context.drawColor;
                const V source = !kVertexColor && (m.r | m.g | m.b) <= 255 ? ModulateBytes(texel, mr, mg, mb)
                                                                           : Modulate(texel, mr, mg, mb);
                if constexpr (kAlpha) {
                    const V texelAlpha = hn::ShiftRight<24>(texel);
                    const V sourceAlpha = hn::ShiftRight<8>(hn::Mul(texelAlpha, ma));
                    const M draw = hn::And(hn::Gt(texelAlpha, skip), hn::Gt(sourceAlpha, skip));
                    return Lay<true>(dest, source, sourceAlpha, draw);
                } else if constexpr (!kVertexColor) {
                    // The draw colour's one alpha: every pixel written opaque, or every one blended.
                    const uint32_t alpha = (m.a * 255) >> 8;
                    if (alpha >= kOpaqueAlpha)
                        return LF::OpaquePacked(source);
                    return LF::Blend(dest, K(alpha), Premultiply(source, K(alpha)), all);
                } else {
                    return Lay<true>(dest, source, hn::ShiftRight<8>(hn::Mul(ma, K(255))), all);
                }
            }
        }
    }

    static bool FillsFlat(const uint32_t*, const uint32_t*, uint32_t&) { return false; }
    static bool BlendsFlat(const uint32_t*, const uint32_t*, V&, V&) { return false; }

    // Nearest routines without vertex colour lay one colour over a span whose pixels all read one
    // texel, as a one-texel picture stretched over the screen (a screen fade) gives.
    static constexpr bool kLaysOneTexel = !kBilinear && !kVertexColor;

    // Whether every pixel of the span reads one texel: u and v move linearly without wrapping and
    // keep their whole parts from the first pixel to the last.
    static bool ReadsOneTexel(int64_t count, const uint32_t* value, const uint32_t* step,
                              const FillTexture& texture, uint32_t& texel)
    {
        for (int i = 0; i < 2; ++i) {
            const int64_t first = value[kU + i];
            const int64_t last = first + (count - 1) * int64_t{static_cast<int32_t>(step[kU + i])};
            if (last < 0 || last > int64_t{0xFFFFFFFF} || (first >> 16) != (last >> 16))
                return false;
        }
        texel = FetchTexel(texture, value[kU], value[kU + 1]);
        return true;
    }

    // What the scalar pixel lays for a texel: nothing (false), or the straight colour with its
    // alpha, written opaque at kOpaqueAlpha and above and blended below it.
    static bool LaidColor(uint32_t texel, const Modulation& m, uint32_t& color, uint32_t& alpha)
    {
        if constexpr (!kModulated) {
            color = texel & 0x00FFFFFF;
            alpha = kAlpha ? texel >> 24 : 255;
            return !kAlpha || alpha > kSkipAlpha;
        } else {
            color = ModulateColor(texel, m.r, m.g, m.b);
            if constexpr (kAlpha) {
                alpha = ((texel >> 24) * m.a) >> 8;
                return (texel >> 24) > kSkipAlpha && alpha > kSkipAlpha;
            } else {
                // No lower threshold here: every alpha below the opaque one blends, 0 included.
                alpha = (m.a * 255) >> 8;
                return true;
            }
        }
    }

    // How the whole vectors of a span may read their texels. The checks hold when u and v move
    // without wrapping (and, filtered, without reaching the negative cells of the arithmetic
    // shift), so the largest row and column bound every index the span reads.
    static Fetch FetchOf(int64_t count, const uint32_t* value, const uint32_t* step, const SpanContext& context)
    {
        const FillTexture& texture = *context.texture;
        const int64_t offset = kBilinear ? -int64_t{kHalfTexel} : 0;
        const int64_t limit = kBilinear ? int64_t{1} << 31 : int64_t{1} << 32;
        int64_t largest[2];
        int64_t smallest[2];
        for (int i = 0; i < 2; ++i) {
            const int64_t first = static_cast<int64_t>(static_cast<uint32_t>(value[kU + i] + offset));
            const int64_t last = first + (count - 1) * int64_t{static_cast<int32_t>(step[kU + i])};
            if (std::min(first, last) < 0 || std::max(first, last) >= limit)
                return Fetch::kChecked;
            largest[i] = std::max(first, last) >> 16;
            smallest[i] = std::min(first, last) >> 16;
        }
        const int64_t width = texture.width;
        const int64_t reach = largest[1] * width + largest[0] + (kBilinear ? width + 1 : 0);
        if (reach >= int64_t{texture.pixelCount})
            return Fetch::kChecked;
        // One row, columns advancing by at most one a pixel: a vector reads at most its own
        // width of texels from its first column on. v moves linearly without wrapping, so a
        // span whose ends lie in one row lies in it throughout, whatever its rounded step: the
        // rows of an axis-aligned blit step by a hair off zero.
        const int32_t columnStep = static_cast<int32_t>(step[kU]);
        const int64_t lanes = static_cast<int64_t>(hn::Lanes(D()));
        if (smallest[1] == largest[1] && columnStep >= 0 && columnStep <= 0x10000 &&
            reach + lanes - 1 < int64_t{texture.pixelCount})
            return Fetch::kRow;
        // Filtered, up to two columns a pixel: lane i lies at most (0xFFFF + i * step) >> 16, so
        // 2 * i, columns past lane 0, and its right-hand tap one further: two vectors hold them.
        if (kBilinear && smallest[1] == largest[1] && columnStep >= 0 && columnStep <= 0x20000 &&
            reach + 2 * lanes - 1 < int64_t{texture.pixelCount})
            return Fetch::kRowPair;
        // Filtered, v crossing one row's edge (a blit's triangle leans v by a hair a pixel): the
        // same reads, in the rows either side of the edge. The largest row's lower taps are the
        // third row the crossing vector reads, already within reach.
        if (kBilinear && smallest[1] + 1 == largest[1] && columnStep >= 0 && columnStep <= 0x20000) {
            if (columnStep <= 0x10000 && reach + lanes - 1 < int64_t{texture.pixelCount})
                return Fetch::kRowCross;
            if (reach + 2 * lanes - 1 < int64_t{texture.pixelCount})
                return Fetch::kRowPairCross;
        }
        return Fetch::kGather;
    }

    // The first pixel of a span whose filtered v sample lies in another texel row than its first
    // pixel's, for a span that FetchOf found crossing one row's edge.
    static int64_t RowEdge(const uint32_t* value, const uint32_t* step)
    {
        const int64_t first = static_cast<int64_t>(static_cast<uint32_t>(value[kU + 1] - kHalfTexel));
        const int64_t dv = static_cast<int32_t>(step[kU + 1]);
        const int64_t rowStart = first & ~int64_t{0xFFFF};
        return dv > 0 ? (rowStart + 0x10000 - first + dv - 1) / dv : (first - rowStart) / -dv + 1;
    }
};

// Writes one value count times: a whole vector at each end, and between them vectors on
// vector-aligned addresses, so that no store but the two ends straddles two cache lines. The
// spans of a fill change length from row to row: the aligned vectors go four to a turn, then two
// and one as they remain, so that a span's length costs a mispredicted loop exit only when it
// crosses a multiple of four vectors, not on every row; and their count is never divided out.
template <typename Pixel> HWY_INLINE void FillPixels(Pixel* pixel, int64_t count, Pixel value)
{
    const hn::ScalableTag<Pixel> d;
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d));
    const auto v = hn::Set(d, value);
    if (count < lanes) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
        hn::BlendedStore(v, hn::FirstN(d, static_cast<size_t>(count)), d, pixel);
#else
        std::fill(pixel, pixel + count, value);
#endif
        return;
    }
    hn::StoreU(v, d, pixel);
    const auto address = reinterpret_cast<uintptr_t>(pixel);
    const auto vectorBytes = static_cast<uintptr_t>(lanes) * sizeof(Pixel);
    if (address % sizeof(Pixel) == 0) {
        // The first aligned vector lies a whole number of pixels on, at most one vector.
        auto* aligned = reinterpret_cast<Pixel*>((address + vectorBytes) & ~(vectorBytes - 1));
        const Pixel* const end = pixel + count;
        for (; end - aligned >= 4 * lanes; aligned += 4 * lanes) {
            hn::Store(v, d, aligned);
            hn::Store(v, d, aligned + lanes);
            hn::Store(v, d, aligned + 2 * lanes);
            hn::Store(v, d, aligned + 3 * lanes);
        }
        if (end - aligned >= 2 * lanes) {
            hn::Store(v, d, aligned);
            hn::Store(v, d, aligned + lanes);
            aligned += 2 * lanes;
        }
        if (end - aligned >= lanes)
            hn::Store(v, d, aligned);
    } else {
        for (int64_t i = lanes; i + lanes <= count; i += lanes)
            hn::StoreU(v, d, pixel + i);
    }
    hn::StoreU(v, d, pixel + count - lanes);
}

// Lays one premultiplied source term with one alpha over count pixels, as the format's scalar
// blend does pixel by pixel: whole vectors, then the last pixels through a vector-sized copy.
template <class Format>
void BlendPixels(typename LaneFormat<Format>::Pixel* pixel, int64_t count, uint32_t alpha, uint32_t source)
{
    using LF = LaneFormat<Format>;
    using Pixel = typename LF::Pixel;
    const D d;
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d));
    const V sa = K(alpha);
    const V p = K(source);
    const M all = hn::FirstN(d, static_cast<size_t>(lanes));
    int64_t i = 0;
    for (; i + lanes <= count; i += lanes)
        LF::Store(LF::Blend(LF::Load(pixel + i), sa, p, all), pixel + i);
    if (i < count) {
        const int64_t rest = count - i;
        HWY_ALIGN Pixel tail[HWY_MAX_BYTES / sizeof(uint32_t)];
        LF::Store(hn::Zero(d), tail);
        for (int64_t j = 0; j < rest; ++j)
            tail[j] = pixel[i + j];
        LF::Store(LF::Blend(LF::Load(tail), sa, p, hn::FirstN(d, static_cast<size_t>(rest))), tail);
        for (int64_t j = 0; j < rest; ++j)
            pixel[i + j] = tail[j];
    }
}

// Draws a span whose pixels all read one texel as the one colour the scalar pixel makes of it,
// without reading a texel a pixel; false, drawing nothing, for a span that reads more than one.
template <class Format, int kEntry>
bool LayOneTexel(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step,
                 const SpanContext& context)
{
    using Lanes = TexturedLanes<Format, kEntry>;
    using Pixel = typename LaneFormat<Format>::Pixel;
    uint32_t texel = 0;
    if (!Lanes::ReadsOneTexel(count, value, step, *context.texture, texel))
        return false;
    uint32_t color = 0;
    uint32_t alpha = 0;
    if (!Lanes::LaidColor(texel, context.drawColor, color, alpha))
        return true;
    auto* pixel = static_cast<Pixel*>(pixels);
    if (alpha >= kOpaqueAlpha)
        FillPixels(pixel, count, static_cast<Pixel>(Format::OpaquePacked(color)));
    else
        BlendPixels<Format>(pixel, count, alpha, PremultiplyColor(color, alpha));
    return true;
}

// Whether a lane operation's spans skip the vectors that draw nothing: only whole-pixel ones with
// alpha do.
template <class Lanes> constexpr bool SkipsClear()
{
    if constexpr (requires { Lanes::kSkipsClear; })
        return Lanes::kSkipsClear;
    else
        return false;
}

// Lays drawn(dest) over the last pixels of a span, fewer than a vector: masked loads and stores
// where the instruction set has them for the pixel size, else through a vector-sized copy made
// pixel by pixel (a call to memcpy would cost more than the pixels).
template <class Format, bool kReadsDest, class Draw>
HWY_INLINE void LayTail(typename LaneFormat<Format>::Pixel* pixel, size_t rest, const Draw& drawn)
{
    using LF = LaneFormat<Format>;
    using Pixel = typename LF::Pixel;
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    constexpr bool kMasked = true;
#elif HWY_TARGET == HWY_AVX2
    constexpr bool kMasked = sizeof(Pixel) == 4;
#else
    constexpr bool kMasked = false;
#endif
    const D d;
    if constexpr (kMasked) {
        if constexpr (sizeof(Pixel) == 4) {
            const M mask = hn::FirstN(d, rest);
            const V dest = kReadsDest ? hn::MaskedLoad(mask, d, pixel) : hn::Zero(d);
            hn::BlendedStore(drawn(dest), mask, d, pixel);
        } else {
            const D16 d16;
            const auto mask = hn::FirstN(d16, rest);
            const V dest = kReadsDest ? hn::PromoteTo(d, hn::MaskedLoad(mask, d16, pixel)) : hn::Zero(d);
            hn::BlendedStore(hn::DemoteTo(d16, hn::BitCast(DI(), drawn(dest))), mask, d16, pixel);
        }
    } else {
        HWY_ALIGN Pixel tail[HWY_MAX_BYTES / sizeof(uint32_t)];
        LF::Store(hn::Zero(d), tail);
        for (size_t i = 0; i < rest; ++i)
            tail[i] = pixel[i];
        LF::Store(drawn(LF::Load(tail)), tail);
        for (size_t i = 0; i < rest; ++i)
            pixel[i] = tail[i];
    }
}

// The last pixels of a span, fewer than a vector, their texels read by kFetch for the whole vector.
template <class Format, class Lanes, Fetch kFetch = Fetch::kChecked>
void DrawTail(typename LaneFormat<Format>::Pixel* pixel, size_t rest, const V* field,
              const SpanContext& context)
{
    // The lanes past the span read texels too (transparent past the texture): the tail is passed
    // over only when they are clear as well.
    V texel = hn::Zero(D());
    if constexpr (SkipsClear<Lanes>()) {
        // Read from one row (kRowTail), the lanes past the span hold texels of no pixel: taken as clear.
        if constexpr (kFetch == Fetch::kRowTail)
            texel = hn::IfThenElseZero(hn::FirstN(D(), rest),
                                       Lanes::template NearestTexels<Fetch::kRowTail>(field, *context.texture));
        else
            texel = Lanes::template NearestTexels<Fetch::kChecked>(field, *context.texture);
        if (Lanes::AllClear(texel))
            return;
    }
    const auto drawn = [&](V dest) {
        if constexpr (SkipsClear<Lanes>())
            return Lanes::template Pixel<Fetch::kChecked>(dest, field, context, &texel);
        else
            return Lanes::template Pixel<kFetch>(dest, field, context);
    };
    LayTail<Format, Lanes::kReadsDest>(pixel, rest, drawn);
}

// A filtered span that samples near texel corners along one row (CornerTexelIndex): one texel a
// pixel, read straight from the texture from index on, with its tap's weight. The weight is the
// same for every pixel when u steps by a whole texel and v not at all; else it follows the fields.
template <class Format, class Lanes>
void DrawCornerTexels(typename LaneFormat<Format>::Pixel* pixel, int64_t count, int64_t index, const uint32_t* value,
                      const uint32_t* step, const SpanContext& context)
{
    using LF = LaneFormat<Format>;
    const D d;
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d));
    const uint32_t* texels = context.texture->texels + index;
    const V iota = hn::Iota(d, 0);
    const uint32_t columnStep = step[Lanes::kU];
    const uint32_t rowStep = step[Lanes::kU + 1];
    V u = hn::Add(K(value[Lanes::kU]), hn::Mul(iota, K(columnStep)));
    V v = hn::Add(K(value[Lanes::kU + 1]), hn::Mul(iota, K(rowStep)));
    const V uStride = K(columnStep * static_cast<uint32_t>(lanes));
    const V vStride = K(rowStep * static_cast<uint32_t>(lanes));
    const bool drifts = columnStep != 0x10000 || rowStep != 0;
    V weight = Lanes::NearestTapWeight(u, v);
    int64_t done = 0;
    for (; done + lanes <= count; done += lanes) {
        if (drifts) {
            weight = Lanes::NearestTapWeight(u, v);
            u = hn::Add(u, uStride);
            v = hn::Add(v, vStride);
        }
        const V dest = Lanes::kReadsDest ? LF::Load(pixel + done) : hn::Zero(d);
        LF::Store(Lanes::CornerTexelPixel(dest, hn::LoadU(d, texels + done), weight, context), pixel + done);
    }
    if (done < count) {
        const auto rest = static_cast<size_t>(count - done);
        if (drifts)
            weight = Lanes::NearestTapWeight(u, v);
        // Nothing past the span's last texel is read: it may be the texture's last.
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_AVX2
        const V texel = hn::MaskedLoad(hn::FirstN(d, rest), d, texels + done);
#else
        HWY_ALIGN uint32_t part[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
        std::copy(texels + done, texels + count, part);
        const V texel = hn::Load(d, part);
#endif
        LayTail<Format, Lanes::kReadsDest>(
            pixel + done, rest, [&](V dest) { return Lanes::CornerTexelPixel(dest, texel, weight, context); });
    }
}

// Whether a lane operation's spans may read texture rows in pairs: only filtered ones do.
template <class Lanes> constexpr bool PairsRows()
{
    if constexpr (requires { Lanes::kBilinear; })
        return Lanes::kBilinear;
    else
        return false;
}

// Runs the lane operation over a span: whole vectors straight from the destination, the tail
// through a vector-sized copy.
template <class Format, class Lanes>
void DrawSpan(void* pixels, int64_t count, const uint32_t* value, const uint32_t* step, const SpanContext& shared)
{
    // The span's own copies of its context and texture record: the pixels it stores cannot
    // change them, so their fields stay in registers instead of being read again every vector.
    // A short span draws one vector at most and would only pay for the copies.
    SpanContext own = shared;
    FillTexture texture;
    if constexpr (!kShortSpans) {
        if (shared.texture != nullptr) {
            texture = *shared.texture;
            own.texture = &texture;
        }
    }
    const SpanContext& context = kShortSpans ? shared : own;
    using LF = LaneFormat<Format>;
    using Pixel = typename LF::Pixel;
    constexpr int kFields = Lanes::kFields;
    auto* pixel = static_cast<Pixel*>(pixels);

    uint32_t flat = 0;
    if (Lanes::FillsFlat(value, step, flat)) {
        FillPixels(pixel, count, static_cast<Pixel>(flat));
        return;
    }
    if constexpr (PairsRows<Lanes>()) {
        if (const int64_t index = Lanes::CornerTexelIndex(count, value, step, *context.texture); index >= 0) {
            DrawCornerTexels<Format, Lanes>(pixel, count, index, value, step, context);
            return;
        }
    }

    const D d;
    const size_t lanes = hn::Lanes(d);
    const V iota = hn::Iota(d, 0);
    V field[kFields];
    V stride[kFields];
    for (int f = 0; f < kFields; ++f) {
        field[f] = hn::Add(K(value[f]), hn::Mul(iota, K(step[f])));
        stride[f] = K(step[f] * static_cast<uint32_t>(lanes));
    }
    const auto advance = [&] {
        for (int f = 0; f < kFields; ++f)
            field[f] = hn::Add(field[f], stride[f]);
    };

    int64_t done = 0;
    const int64_t whole = count - count % static_cast<int64_t>(lanes);
    V flatAlpha, flatSource;
    if (Lanes::BlendsFlat(value, step, flatAlpha, flatSource)) {
        const M all = hn::FirstN(d, lanes);
        for (; done < whole; done += static_cast<int64_t>(lanes))
            LF::Store(LF::Blend(LF::Load(pixel + done), flatAlpha, flatSource, all), pixel + done);
    }
    // Inlined into the span, so that the fields stay in registers across its vectors: called
    // out of line, the loop reads and writes them in memory.
    const auto run = [&](auto fetch, int64_t end) __attribute__((always_inline)) {
        constexpr Fetch kFetch = decltype(fetch)::value;
        for (; done < end; done += static_cast<int64_t>(lanes), advance()) {
            if constexpr (SkipsClear<Lanes>()) {
                if constexpr (kFetch == Fetch::kRow) {
                    const V texel = Lanes::template NearestTexels<kFetch>(field, *context.texture);
                    if (Lanes::AllClear(texel))
                        continue;
                    LF::Store(Lanes::template Pixel<kFetch>(LF::Load(pixel + done), field, context, &texel),
                              pixel + done);
                    continue;
                }
            }
            const V dest = Lanes::kReadsDest ? LF::Load(pixel + done) : hn::Zero(d);
            LF::Store(Lanes::template Pixel<kFetch>(dest, field, context), pixel + done);
        }
    };
    using Checked = std::integral_constant<Fetch, Fetch::kChecked>;
    if (whole > done) {
        Fetch fetch = Lanes::FetchOf(whole, value, step, context);
        if (fetch == Fetch::kChecked && whole > static_cast<int64_t>(lanes)) {
            // A span often starts on the texture's edge (filtered samples reach half a texel
            // before it): the first vector alone is tested, the rest may need no test.
            run(Checked{}, static_cast<int64_t>(lanes));
            uint32_t later[kFields];
            for (int f = 0; f < kFields; ++f)
                later[f] = value[f] + step[f] * static_cast<uint32_t>(lanes);
            fetch = Lanes::FetchOf(whole - done, later, step, context);
        }
        if constexpr (PairsRows<Lanes>()) {
            // A span crossing one texel row's edge: the vectors before and after the one that
            // crosses read one row each, with no test of their own.
            if (fetch == Fetch::kRowCross || fetch == Fetch::kRowPairCross) {
                uint32_t from[kFields];
                for (int f = 0; f < kFields; ++f)
                    from[f] = value[f] + step[f] * static_cast<uint32_t>(done);
                // An edge on a vector's first lane is crossed by none: the next row's vector
                // must not read two rows below its own.
                const int64_t edge = done + Lanes::RowEdge(from, step);
                const int64_t crossing = edge - edge % static_cast<int64_t>(lanes);
                const int64_t after = crossing + (edge > crossing ? static_cast<int64_t>(lanes) : 0);
                if (fetch == Fetch::kRowCross) {
                    run(std::integral_constant<Fetch, Fetch::kRow>{}, crossing);
                    run(std::integral_constant<Fetch, Fetch::kRowCross>{}, after);
                    fetch = Fetch::kRow;
                } else {
                    run(std::integral_constant<Fetch, Fetch::kRowPair>{}, crossing);
                    run(std::integral_constant<Fetch, Fetch::kRowPairCross>{}, after);
                    fetch = Fetch::kRowPair;
                }
            }
        }
        if (fetch == Fetch::kRow)
            run(std::integral_constant<Fetch, Fetch::kRow>{}, whole);
        else if (fetch == Fetch::kGather)
            run(std::integral_constant<Fetch, Fetch::kGather>{}, whole);
        else if (fetch == Fetch::kChecked)
            run(Checked{}, whole);
        else if constexpr (PairsRows<Lanes>())
            run(std::integral_constant<Fetch, Fetch::kRowPair>{}, whole);
    }
    if (done < count) {
        const auto rest = static_cast<size_t>(count - done);
        if constexpr (PairsRows<Lanes>()) {
            // Filtered pixels in one row read it as the span's vectors do, where the whole vector's
            // reads lie inside the texture: four checked gathers cost several times as much. The
            // steps alone rule out most turned spans, without the call.
            const int32_t columnStep = static_cast<int32_t>(step[Lanes::kU]);
            const int64_t rowStep = static_cast<int32_t>(step[Lanes::kU + 1]);
            uint32_t from[kFields];
            for (int f = 0; f < kFields; ++f)
                from[f] = value[f] + step[f] * static_cast<uint32_t>(done);
            if (columnStep >= 0 && columnStep <= 0x10000 &&
                std::abs(rowStep) * static_cast<int64_t>(rest - 1) < 0x10000 &&
                Lanes::FetchOf(count - done, from, step, context) == Fetch::kRow) {
                DrawTail<Format, Lanes, Fetch::kRowTail>(pixel + done, rest, field, context);
                return;
            }
        }
        if constexpr (SkipsClear<Lanes>()) {
            // Whole-pixel ones in one row, too: one load in place of a gather, where the vector's
            // reads lie inside the texture.
            uint32_t from[kFields];
            for (int f = 0; f < kFields; ++f)
                from[f] = value[f] + step[f] * static_cast<uint32_t>(done);
            if (Lanes::FetchOf(count - done, from, step, context) == Fetch::kRow) {
                DrawTail<Format, Lanes, Fetch::kRowTail>(pixel + done, rest, field, context);
                return;
            }
        }
        DrawTail<Format, Lanes>(pixel + done, rest, field, context);
    }
}

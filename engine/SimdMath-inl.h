// SIMD helpers shared by the engine's lane kernels. Included in each kernel's per-target pass
// (after hwy/highway.h), so it is compiled once per target like the kernels themselves.
#if defined(LUMORA_ENGINE_SIMD_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
    #ifdef LUMORA_ENGINE_SIMD_MATH_INL_H_
        #undef LUMORA_ENGINE_SIMD_MATH_INL_H_
    #else
        #define LUMORA_ENGINE_SIMD_MATH_INL_H_
    #endif

    #include <hwy/highway.h>

    #include <cstdint>
    #include <cstring>

    #include "engine/FastMath.h"

HWY_BEFORE_NAMESPACE();
namespace lumora_simd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** The voices' fast 2^x, lane by lane (see FastMath::pow2). */
template <class V>
HWY_INLINE V pow2 (V x)
{
    const hn::DFromV<V> df;
    const hn::RebindToSigned<hn::DFromV<V>> di;
    const V one = hn::Set (df, 1.0f);
    x = hn::Min (hn::Max (x, hn::Set (df, -126.0f)), hn::Set (df, 127.0f));
    V z = hn::Sub (x, hn::ConvertTo (df, hn::ConvertTo (di, x)));
    z = hn::IfThenElse (hn::Lt (x, hn::Zero (df)), hn::Add (z, one), z);
    const V t = hn::Sub (hn::Add (hn::Add (x, hn::Set (df, 121.274055f)), hn::Div (hn::Set (df, 27.728024f), hn::Sub (hn::Set (df, 4.8425255f), z))),
                         hn::Mul (hn::Set (df, 1.4901291f), z));
    return hn::BitCast (df, hn::ConvertTo (di, hn::Mul (hn::Set (df, 8388608.0f), t)));
}

/** The voices' fast sine, lane by lane (see FastMath::sin). */
template <class V>
HWY_INLINE V fastSin (V angle)
{
    const hn::DFromV<V> df;
    const V pi = hn::Set (df, FastMath::pi);
    const V twoPi = hn::Set (df, FastMath::twoPi);
    const auto outside = hn::Or (hn::Lt (angle, hn::Neg (pi)), hn::Gt (angle, pi));
    const V reduced = hn::Sub (angle, hn::Mul (twoPi, hn::Floor (hn::Div (hn::Add (angle, pi), twoPi))));
    angle = hn::IfThenElse (outside, reduced, angle);

    const V y = hn::Sub (hn::Mul (hn::Set (df, 1.2732395f), angle), hn::Mul (hn::Mul (hn::Set (df, 0.40528473f), angle), hn::Abs (angle)));
    const V y2 = hn::Mul (y, y);
    const V y4 = hn::Mul (y2, y2);
    const V tail = hn::Sub (hn::Add (hn::Mul (hn::Set (df, 0.20363937f), y2), hn::Mul (hn::Set (df, 0.015124941f), y4)),
                            hn::Mul (hn::Mul (hn::Set (df, 0.0032225901f), y4), y2));
    return hn::Add (hn::Mul (hn::Set (df, 0.78444487f), y), hn::IfThenElse (hn::Lt (y, hn::Zero (df)), hn::Neg (tail), tail));
}

/** A mask as bits, lane 0 lowest. */
template <class D>
HWY_INLINE std::uint32_t maskBits (D d, hn::Mask<D> m)
{
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits (d, m, bytes);
    std::uint32_t bits = 0;
    std::memcpy (&bits, bytes, sizeof (bits));
    return bits;
}

/** The inverse of maskBits: bits from lane i on as a mask (bits past the vector are ignored). */
template <class D>
HWY_INLINE hn::Mask<D> bitsMask (D d, std::uint32_t bits, int i = 0)
{
    const std::uint64_t shifted = bits >> i;
    std::uint8_t bytes[8];
    std::memcpy (bytes, &shifted, sizeof (bytes));
    return hn::LoadMaskBits (d, bytes);
}

/** Where a circular line is read at a distance behind its write position, and the sample before
    that, both wrapped into the line's length. */
template <class VI>
HWY_INLINE void readPositions (VI write, VI distance, VI length, VI& read, VI& behind)
{
    const hn::DFromV<VI> di;
    const VI zero = hn::Zero (di);
    read = hn::Sub (write, distance);
    read = hn::IfThenElse (hn::Lt (read, zero), hn::Add (read, length), read);
    behind = hn::Sub (read, hn::Set (di, 1));
    behind = hn::IfThenElse (hn::Lt (behind, zero), hn::Add (behind, length), behind);
}

} // namespace HWY_NAMESPACE
} // namespace lumora_simd
HWY_AFTER_NAMESPACE();

#endif

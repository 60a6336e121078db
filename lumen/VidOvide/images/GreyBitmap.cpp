#include "lumen/VidOvide/images/GreyBitmap.h"

#include "platform/Marrow/Exception.h"

std::vector<int> EvenSplit(int total, int parts, int start) {
    if (parts < 1 || total < 0) MRW_INTERNAL_ERROR();
    int q = 0, r = total;
    if (total > parts) {
        q = total / parts;
        r = total - q * parts;
    }
    std::vector<int> t(size_t(parts) + 1, 0);
    int64_t a = start;
    int v = 0;
    for (int i = 1; i <= parts; ++i) {
        a += r;
        v += q;
        if (a >= parts) {
            v += 1;
            a -= parts;
        }
        t[size_t(i)] = v;
    }
    return t;
}

namespace {

// Divides rounding up for a positive sum, truncating otherwise.
int64_t DivideUp(int64_t sum, int64_t count) {
    return sum > 0 ? (sum + count - 1) / count : sum / count;
}

// Resamples n values (step apart) into m values (outStep apart).
void ResampleLine(const int16_t* in, int n, ptrdiff_t step, int16_t* out, int m,
                  ptrdiff_t outStep, const std::vector<int>& t) {
    if (n < m) {
        for (int i = 0; i < n; ++i) {
            for (int j = t[size_t(i)]; j < t[size_t(i) + 1]; ++j) out[j * outStep] = in[i * step];
        }
    } else {
        for (int j = 0; j < m; ++j) {
            int64_t sum = 0;
            const int from = t[size_t(j)], to = t[size_t(j) + 1];
            for (int i = from; i < to; ++i) sum += in[i * step];
            out[j * outStep] = to > from ? int16_t(DivideUp(sum, to - from)) : 0;
        }
    }
}

std::vector<int> AxisSplit(int n, int m) { return n < m ? EvenSplit(m, n, n / 2) : EvenSplit(n, m, m / 2); }

}  // namespace

CGreyBitmap CGreyBitmap::Create(int width, int height) {
    if (width < 1 || height < 1 || int64_t(width) * height > 0x7FFFFFFF) MRW_INTERNAL_ERROR();
    return CGreyBitmap(new CGreyBitmapBody(width, height));
}

CGreyBitmap CGreyBitmap::Rescale(const CGreyBitmap& source, int newMaximum) {
    if (source.IsNull() || newMaximum < 1 || source->Maximum() < 1) MRW_INTERNAL_ERROR();
    const CGreyBitmapBody& in = *source;
    CGreyBitmap result = Create(in.Width(), in.Height());
    result->SetMaximum(newMaximum);
    const size_t count = size_t(in.Width()) * size_t(in.Height());
    for (size_t i = 0; i < count; ++i) {
        result->Values()[i] = int16_t(DivideUp(int64_t(in.Values()[i]) * newMaximum, in.Maximum()));
    }
    return result;
}

CGreyBitmap CGreyBitmap::ScaleWidth(const CGreyBitmap& source, int newWidth) {
    if (source.IsNull() || newWidth < 1) MRW_INTERNAL_ERROR();
    const CGreyBitmapBody& in = *source;
    if (newWidth == in.Width()) return source;
    CGreyBitmap result = Create(newWidth, in.Height());
    result->SetMaximum(in.Maximum());
    const std::vector<int> t = AxisSplit(in.Width(), newWidth);
    for (int y = 0; y < in.Height(); ++y) ResampleLine(in.Row(y), in.Width(), 1, result->Row(y), newWidth, 1, t);
    return result;
}

CGreyBitmap CGreyBitmap::ScaleHeight(const CGreyBitmap& source, int newHeight) {
    if (source.IsNull() || newHeight < 1) MRW_INTERNAL_ERROR();
    const CGreyBitmapBody& in = *source;
    if (newHeight == in.Height()) return source;
    CGreyBitmap result = Create(in.Width(), newHeight);
    result->SetMaximum(in.Maximum());
    const std::vector<int> t = AxisSplit(in.Height(), newHeight);
    for (int x = 0; x < in.Width(); ++x) {
        ResampleLine(in.Values() + x, in.Height(), in.Width(), result->Values() + x, newHeight,
                     in.Width(), t);
    }
    return result;
}

CGreyBitmap CGreyBitmap::Scale(const CGreyBitmap& source, int newWidth, int newHeight) {
    return ScaleHeight(ScaleWidth(source, newWidth), newHeight);
}

Mrw::CPtr<CDibBitmap> CGreyBitmap::CreateDib(const CGreyBitmap& holder) {
    if (holder.IsNull() || holder->Maximum() < 1) MRW_INTERNAL_ERROR();
    Mrw::CPtr<CDibBitmap> dib =
        CreateGreyBitmapDib(holder->Width(), holder->Height(), holder->Maximum(), holder->Values());
    if (!dib) MRW_INTERNAL_ERROR();
    return dib;
}

// The caches of derived geometry elements: keys by full pointers, one answer per key from any
// thread, and the rules of making them ready.
#include "lumen/Context/GeometryDescription.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/Marrow/Exception.h"

namespace {

using namespace Context;

TEST(GeometryCache, KeysThatShareTheirLowWordsStayApart)
{
    CGeometryCache cache;
    const CGlyphLevel one{{1, 1, 1, 1, 1, 1}}, two{{2, 2, 2, 2, 2, 2}};
    const uintptr_t low = 0x00001000u;
    const uintptr_t a = (uintptr_t(1) << 32) | low, b = (uintptr_t(2) << 32) | low;
    const CGlyphLevel* p = cache.Insert(a, 0x40, one);
    const CGlyphLevel* q = cache.Insert(b, 0x40, two);
    ASSERT_NE(cache.Find(a, 0x40), nullptr);
    EXPECT_EQ(cache.Find(a, 0x40), p);
    EXPECT_EQ(cache.Find(b, 0x40), q);
    EXPECT_EQ(*cache.Find(b, 0x40), two);
    EXPECT_EQ(cache.Find(0x40, a), nullptr);  // the key is ordered
    EXPECT_EQ(cache.Find(low, 0x40), nullptr);
}

TEST(GeometryCache, ReadyOnceAndOnlyWhenReady)
{
    const CGlyphLevel* e = &GeometryElement(4);
    EXPECT_FALSE(GeometryCachesReady());
    EXPECT_THROW(Transformed(e, &kTransformT0), Mrw::CInternalError);
    EXPECT_THROW(Difference(e, e), Mrw::CInternalError);
    InitGeometryCaches();
    EXPECT_THROW(InitGeometryCaches(), Mrw::CInternalError);
    const CGlyphLevel* t = Transformed(e, &kTransformT0);
    EXPECT_EQ(Transformed(e, &kTransformT0), t);
    EXPECT_EQ(*t, Transform(kTransformT0, *e));
    EXPECT_EQ(*Difference(e, t), Subtract(*e, *t));
    FreeGeometryCaches();
    FreeGeometryCaches();  // nothing left to free
    EXPECT_FALSE(GeometryCachesReady());
}

TEST(GeometryCache, ThreadsGetOnePointerPerKey)
{
    InitGeometryCaches();
    constexpr int kThreads = 6;
    const CGeometryTransform* transforms[] = {&kTransformT0, &kTransformTA, &kTransformT1, &kTransformT2,
                                              &kTransformTE};
    std::vector<std::vector<const CGlyphLevel*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int e = 0; e < 12; ++e)
                    for (const CGeometryTransform* m : transforms) {
                        const CGlyphLevel* p = Transformed(&GeometryElement(e), m);
                        const CGlyphLevel* d = Difference(p, &GeometryElement(e));
                        if (round == 0) {
                            seen[size_t(t)].push_back(p);
                            seen[size_t(t)].push_back(d);
                        }
                    }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[size_t(t)], seen[0]);
    FreeGeometryCaches();
}

}  // namespace

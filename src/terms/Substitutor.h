// One-pass substitution of terms by terms.
//
// A Substitutor is a Rewriter whose configuration replaces every term that is
// a key of the substitution map by its image, bottom-up, once: the image is
// not substituted again (with {x -> f(y), y -> c}, g(x) becomes g(f(y))), and
// a rebuilt term is looked up as rebuilt (with {x -> a, f(a) -> b}, f(x)
// becomes b). Applying a map until nothing changes is the business of the
// transitive closure of the logic's substitution support.
#pragma once

#include "foundation/Map.h"
#include "terms/Logic.h"
#include "terms/Rewriter.h"
#include "terms/pterms/PTRef.h"

namespace tallisk {

// The substitution map: term -> its replacement.
using SubstitutionMap = MapWithKeys<PTRef, PTRef, PTRefHash>;

// Replaces a key of the map by its image; every other term stays.
class SubstitutionConfig : public DefaultRewriterConfig {
    SubstitutionMap const& substs; // owned by the caller

public:
    explicit SubstitutionConfig(SubstitutionMap const& substs) : substs(substs) {}

    // The image of t when t is a key, else t.
    PTRef rewrite(PTRef t) override;
};

// Applies a substitution map once; the map must outlive the substitutor.
class Substitutor : public Rewriter<SubstitutionConfig> {
    SubstitutionConfig config; // the base's configuration reference points here

public:
    Substitutor(Logic& logic, SubstitutionMap const& substs);
};

} // namespace tallisk

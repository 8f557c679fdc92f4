// pair<A, B>: the library's plain pair, an aggregate of first and second.
#pragma once

namespace tallisk {

template <class A, class B> struct pair {
    A first;
    B second;
};

} // namespace tallisk

// The global operator new of the benchmark binary counts its calls.
#pragma once

namespace tavelmir::url::bench {

long allocation_count() noexcept;

}  // namespace tavelmir::url::bench

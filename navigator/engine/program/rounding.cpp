// The engine's one use of the maths library: the C++ runtime's hash tables
// round their bucket counts up with ceil (the symbol builder's maps). The
// runtime is linked in, so that one call made the engine load the whole
// library at start-up, and its start-up code touched 0.3 MB of its pages
// (resident before the load had read a file, and at every load's peak).
// Defined here, the library is not loaded; the engine needs no other of
// its functions (a new one brings the library back, and costs only that).
extern "C" double ceil(double x) noexcept
{
    // 2^52: from there on every double is a whole number, and so are the
    // infinities; a NaN fails the comparison and is given back as it came.
    if (!(__builtin_fabs(x) < 4503599627370496.0))
        return x;
    // Exact below 2^52: the whole part toward zero, then one up when a
    // positive fraction was cut. The sign is kept: -0.5 rounds to -0.0.
    double whole = double(static_cast<long long>(x));
    if (whole < x)
        whole += 1.0;
    return __builtin_copysign(whole, x);
}

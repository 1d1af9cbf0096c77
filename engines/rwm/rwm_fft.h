// Private header of the FFT family (fft.cpp, rwr.cpp).
#pragma once

// cos and sin of 2 pi k / n for k < n/2.
void fft_twiddles(int n, float* cs, float* sn);
// In-place complex transform of length n with tables from fft_twiddles.
void fft_core(int n, int dir, float* re, float* im, const float* cs, const float* sn);

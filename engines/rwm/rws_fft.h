// Private header of the FFT family (rws_fft.cpp, rwr_register.cpp).
#pragma once

// cos and sin of 2 pi k / n for k < n/2.
void rws_fft_twiddles(int n, float* cs, float* sn);
// In-place complex transform of length n with tables from rws_fft_twiddles.
void rws_fft_core(int n, int dir, float* re, float* im, const float* cs, const float* sn);

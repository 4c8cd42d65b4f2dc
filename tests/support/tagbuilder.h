// Builds the bytes of ID3v1 trailers and ID3v2 tags for tests, case by case.
#pragma once

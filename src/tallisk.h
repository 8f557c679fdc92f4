// The whole public class interface of the library.
#pragma once

/*
 * pixkit/export.h - PIXKIT_API, the mark of the library's interface.
 *
 * The shared library is built with every symbol hidden; the declarations of
 * gif.h, getarg.h and qprintf.h carry PIXKIT_API and are the only symbols it
 * exports. Included by those headers; programs need not include it.
 */
#ifndef PIXKIT_EXPORT_H
#define PIXKIT_EXPORT_H

#if defined(__GNUC__)
#define PIXKIT_API __attribute__((visibility("default")))
#else
#define PIXKIT_API
#endif

#endif /* PIXKIT_EXPORT_H */

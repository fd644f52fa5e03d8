/* lumivo-gimp: a GIMP 2.10 plug-in that enhances the active layer with Lumivo.
 *
 * The procedure plug-in-lumivo (Filters > Enhance > Lumivo...) writes the
 * layer to a PNG in a private temporary folder, hands it to
 * lumivo-photos-host (Lumivo's editor in its own window, or with no window
 * when run non-interactively) and, when the host hands back a JPEG, puts its
 * pixels into the layer as one undo step and keeps the adjustment data in the
 * image parasite "lumivo-adjustment-data". Cancel changes nothing.
 *
 * The host is the program named by LUMIVO_PHOTOS_HOST, else the one installed
 * with this plug-in (found relative to the plug-in's own file, as the packages
 * lay them out), else the one at the configured prefix, else
 * lumivo-photos-host on the PATH.
 */
#include <glib/gstdio.h>
#include <libgimp/gimp.h>
#include <string.h>

#define PROCEDURE_NAME "plug-in-lumivo"
#define PARASITE_NAME "lumivo-adjustment-data"
#define STRIP_ROWS 64

#ifndef LUMIVO_PHOTOS_HOST_PATH
#define LUMIVO_PHOTOS_HOST_PATH "/usr/local/bin/lumivo-photos-host"
#endif
#ifndef LUMIVO_PHOTOS_HOST_RELATIVE_PATH
#define LUMIVO_PHOTOS_HOST_RELATIVE_PATH "../../../../../bin/lumivo-photos-host"
#endif

/* Exit codes of lumivo-photos-host. */
enum { HOST_DONE = 0, HOST_NO_OUTPUT = 1, HOST_USAGE = 2 };

static void query(void);
static void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals,
                GimpParam** return_vals);

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()

static void query(void) {
    static const GimpParamDef args[] = {
        {GIMP_PDB_INT32, "run-mode",
         "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_IMAGE, "image", "Input image"},
        {GIMP_PDB_DRAWABLE, "drawable", "Input drawable"},
    };
    gimp_install_procedure(
        PROCEDURE_NAME, "Enhance the layer with Lumivo",
        "Opens the active layer in Lumivo's editor. Done puts the enhanced picture into the layer "
        "(one undo step) and keeps Lumivo's adjustment data as the image parasite "
        "\"" PARASITE_NAME "\"; Cancel leaves the layer as it was. Run non-interactively, the "
        "layer is enhanced with Lumivo's starting values and no window opens.",
        "Lumivo developers", "Lumivo developers", "2026", "Lumivo\xE2\x80\xA6", "RGB*, GRAY*",
        GIMP_PLUGIN, G_N_ELEMENTS(args), 0, args, NULL);
    gimp_plugin_menu_register(PROCEDURE_NAME, "<Image>/Filters/Enhance");
}

/* The host program to run. */
static gchar* find_host(void) {
    const gchar* from_env = g_getenv("LUMIVO_PHOTOS_HOST");
    if (from_env != NULL && *from_env != '\0') {
        return g_strdup(from_env);
    }
    gchar* self = g_file_read_link("/proc/self/exe", NULL);
    if (self != NULL) {
        gchar* dir = g_path_get_dirname(self);
        gchar* beside = g_build_filename(dir, LUMIVO_PHOTOS_HOST_RELATIVE_PATH, NULL);
        gchar* host = g_canonicalize_filename(beside, NULL);
        g_free(beside);
        g_free(dir);
        g_free(self);
        if (g_file_test(host, G_FILE_TEST_IS_EXECUTABLE)) {
            return host;
        }
        g_free(host);
    }
    if (g_file_test(LUMIVO_PHOTOS_HOST_PATH, G_FILE_TEST_IS_EXECUTABLE)) {
        return g_strdup(LUMIVO_PHOTOS_HOST_PATH);
    }
    return g_find_program_in_path("lumivo-photos-host");
}

/* Removes the private folder and the files this plug-in put into it. */
static void remove_work_dir(const gchar* dir) {
    static const char* const names[] = {"layer.png", "enhanced.jpg", "adjustment-data.plist"};
    for (gsize i = 0; i < G_N_ELEMENTS(names); ++i) {
        gchar* path = g_build_filename(dir, names[i], NULL);
        g_unlink(path);
        g_free(path);
    }
    g_rmdir(dir);
}

/* Writes the drawable alone, at its own size, as a PNG. */
static gboolean write_layer_png(gint32 drawable, const gchar* path) {
    const gint width = gimp_drawable_width(drawable);
    const gint height = gimp_drawable_height(drawable);
    const GimpImageBaseType base = gimp_drawable_is_gray(drawable) ? GIMP_GRAY : GIMP_RGB;
    const gint32 image = gimp_image_new_with_precision(
        width, height, base, gimp_image_get_precision(gimp_item_get_image(drawable)));
    if (image < 0) {
        return FALSE;
    }
    const gint32 copy = gimp_layer_new_from_drawable(drawable, image);
    gboolean ok = copy >= 0 && gimp_image_insert_layer(image, copy, 0, 0);
    if (ok) {
        gimp_layer_set_offsets(copy, 0, 0);
        gimp_layer_set_opacity(copy, 100.0);
        gimp_item_set_visible(copy, TRUE);
        if (gimp_layer_get_mask(copy) >= 0) {
            gimp_layer_remove_mask(copy, GIMP_MASK_DISCARD);
        }
        ok = gimp_file_save(GIMP_RUN_NONINTERACTIVE, image, copy, path, path);
    }
    gimp_image_delete(image);
    return ok;
}

/* Puts the colour of `source` (a layer of the same size) into `drawable`,
 * keeping the drawable's own alpha, through its shadow buffer: one undo step. */
static gboolean replace_pixels(gint32 drawable, gint32 source) {
    const gint width = gimp_drawable_width(drawable);
    const gint height = gimp_drawable_height(drawable);
    if (gimp_drawable_width(source) != width || gimp_drawable_height(source) != height) {
        return FALSE;
    }
    GeglBuffer* from = gimp_drawable_get_buffer(source);
    GeglBuffer* original = gimp_drawable_get_buffer(drawable);
    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
    const Babl* colour = babl_format("R'G'B' float");
    const Babl* with_alpha = babl_format("R'G'B'A float");
    gfloat* rgb = g_new(gfloat, (gsize)width * STRIP_ROWS * 3);
    gfloat* rgba = g_new(gfloat, (gsize)width * STRIP_ROWS * 4);
    for (gint y = 0; y < height; y += STRIP_ROWS) {
        const gint rows = MIN(STRIP_ROWS, height - y);
        const GeglRectangle strip = {0, y, width, rows};
        gegl_buffer_get(from, &strip, 1.0, colour, rgb, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
        gegl_buffer_get(original, &strip, 1.0, with_alpha, rgba, GEGL_AUTO_ROWSTRIDE,
                        GEGL_ABYSS_NONE);
        for (gsize i = 0; i < (gsize)width * rows; ++i) {
            rgba[i * 4 + 0] = rgb[i * 3 + 0];
            rgba[i * 4 + 1] = rgb[i * 3 + 1];
            rgba[i * 4 + 2] = rgb[i * 3 + 2];
        }
        gegl_buffer_set(shadow, &strip, 0, with_alpha, rgba, GEGL_AUTO_ROWSTRIDE);
    }
    g_free(rgb);
    g_free(rgba);
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
    g_object_unref(original);
    g_object_unref(from);
    gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_drawable_update(drawable, 0, 0, width, height);
    return TRUE;
}

/* Runs the host; returns its exit code, or -1 when it could not run. */
static gint run_host(const gchar* host, gboolean apply, const gchar* input, const gchar* output,
                     const gchar* adjustment, gchar** errors) {
    const gchar* argv[10];
    gint n = 0;
    argv[n++] = host;
    if (apply) {
        argv[n++] = "--apply";
    }
    argv[n++] = "--input";
    argv[n++] = input;
    argv[n++] = "--output";
    argv[n++] = output;
    argv[n++] = "--adjustment-data";
    argv[n++] = adjustment;
    argv[n] = NULL;
    gint status = 0;
    GError* error = NULL;
    if (!g_spawn_sync(NULL, (gchar**)argv, NULL, G_SPAWN_DEFAULT, NULL, NULL, NULL, errors, &status,
                      &error)) {
        *errors = g_strdup(error->message);
        g_error_free(error);
        return -1;
    }
    if (!WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

/* Puts the host's JPEG into the drawable and keeps the adjustment data, as one undo step. */
static gboolean take_result(gint32 image, gint32 drawable, const gchar* jpeg,
                            const gchar* adjustment, gchar** problem) {
    gchar* data = NULL;
    gsize length = 0;
    if (!g_file_get_contents(adjustment, &data, &length, NULL)) {
        *problem = g_strdup("Lumivo handed back no adjustment data.");
        return FALSE;
    }
    const gint32 result = gimp_file_load_layer(GIMP_RUN_NONINTERACTIVE, image, jpeg);
    if (result < 0) {
        g_free(data);
        *problem = g_strdup("The picture Lumivo handed back cannot be read.");
        return FALSE;
    }
    gimp_image_undo_group_start(image);
    const gboolean replaced = replace_pixels(drawable, result);
    if (replaced) {
        GimpParasite* parasite =
            gimp_parasite_new(PARASITE_NAME, GIMP_PARASITE_PERSISTENT | GIMP_PARASITE_UNDOABLE,
                              (guint32)length, data);
        gimp_image_attach_parasite(image, parasite);
        gimp_parasite_free(parasite);
    }
    gimp_image_undo_group_end(image);
    gimp_item_delete(result);
    g_free(data);
    if (!replaced) {
        *problem = g_strdup("The picture Lumivo handed back is not the size of the layer.");
    }
    return replaced;
}

static void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals,
                GimpParam** return_vals) {
    static GimpParam values[2];
    (void)name;
    gegl_init(NULL, NULL);
    *nreturn_vals = 1;
    *return_vals = values;
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = GIMP_PDB_SUCCESS;
    if (nparams < 3) {
        values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
        return;
    }
    const GimpRunMode run_mode = (GimpRunMode)param[0].data.d_int32;
    const gint32 image = param[1].data.d_image;
    const gint32 drawable = param[2].data.d_drawable;
    gchar* problem = NULL;
    GimpPDBStatusType status = GIMP_PDB_SUCCESS;

    gchar* host = find_host();
    GError* error = NULL;
    gchar* dir = g_dir_make_tmp("lumivo-gimp-XXXXXX", &error); /* mode 0700 */
    if (host == NULL) {
        problem = g_strdup("lumivo-photos-host was not found. Install Lumivo, or name the "
                           "program in LUMIVO_PHOTOS_HOST.");
    } else if (dir == NULL) {
        problem = g_strdup_printf("No temporary folder: %s", error->message);
        g_error_free(error);
    } else if (!gimp_item_is_layer(drawable)) {
        problem = g_strdup("Lumivo works on a layer.");
    }
    if (problem == NULL) {
        gchar* input = g_build_filename(dir, "layer.png", NULL);
        gchar* output = g_build_filename(dir, "enhanced.jpg", NULL);
        gchar* adjustment = g_build_filename(dir, "adjustment-data.plist", NULL);
        if (!write_layer_png(drawable, input)) {
            problem = g_strdup("The layer could not be written for Lumivo.");
        } else {
            if (run_mode == GIMP_RUN_INTERACTIVE) {
                gimp_progress_init("Lumivo");
            }
            gchar* errors = NULL;
            const gint code = run_host(host, run_mode == GIMP_RUN_NONINTERACTIVE, input, output,
                                       adjustment, &errors);
            if (code == HOST_DONE) {
                if (!take_result(image, drawable, output, adjustment, &problem)) {
                    status = GIMP_PDB_EXECUTION_ERROR;
                } else if (run_mode != GIMP_RUN_NONINTERACTIVE) {
                    gimp_displays_flush();
                }
            } else if (code == HOST_NO_OUTPUT && run_mode != GIMP_RUN_NONINTERACTIVE) {
                status = GIMP_PDB_CANCEL; /* the user cancelled: nothing changes */
            } else {
                problem = g_strdup_printf("Lumivo handed back no picture (exit status %d). %s",
                                          code, errors != NULL ? errors : "");
            }
            g_free(errors);
        }
        g_free(input);
        g_free(output);
        g_free(adjustment);
    }
    if (dir != NULL) {
        remove_work_dir(dir);
    }
    g_free(dir);
    g_free(host);
    if (problem != NULL) {
        if (run_mode == GIMP_RUN_INTERACTIVE) {
            g_message("%s", problem);
        }
        values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
        *nreturn_vals = 2;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = problem; /* kept until the plug-in ends */
        return;
    }
    values[0].data.d_status = status;
}

#!/usr/bin/env python3
"""Writes udlmeta.inp, the loader's dictionary metadata: a command script
that the repository shell replays (veqrepos <dictionary> < udlmeta.inp) on
a fresh dictionary. Run from this folder after changing the lists."""

TYPES = """data_sect dyn_field field_def model_set dialog_model print_layout rulers
subroutine_set subroutine menu_set menu_line dialog_box key_table buffer_file buffer variable ups
icon bitmap eform executable text_file veqdoc update_case category key_list pushbutton radiobutton
checkbox edit_field listbox veq_listbox combobox groupbox static static_icon static_bitmap
dll_routine structure slider spinbutton valueset application component template user control
graph tab""".split()

ATTRS = """auto_eoi auto_sdb bas_fld_post bas_fld_pre bcr_fids class comment complist component
cre_date creation decimal_enter def_type def_value description dup_type dup_value ev_dial_str
guid_mess help_type help_value hidden location lr_adjust menu_ref min_in_len must_enter name origin
pic_deco picture post_basic_exec print_column print_row pro_deco prompt protection scope sec_oh
short_name status stor_ref type user version""".split()

# What every entered object carries, and what the field analyses set.
MAIN = ["location", "name", "component", "creation"]
FIELD = """short_name class comment def_value dup_value ev_dial_str guid_mess help_value menu_ref
prompt def_type dup_type help_type origin must_enter post_basic_exec auto_eoi lr_adjust protection
hidden decimal_enter auto_sdb scope picture min_in_len pic_deco pro_deco print_row print_column
bcr_fids bas_fld_pre bas_fld_post type""".split()

PER_TYPE = {
    "data_sect": MAIN + FIELD,
    "dyn_field": MAIN + FIELD,
    "field_def": MAIN + FIELD,
    "template": MAIN + FIELD,
    "control": MAIN + ["type"],
}


def wrapped(head, words):
    """A command with its words over several short lines (the shell reads
    lines of limited length)."""
    lines = [head]
    for i in range(0, len(words), 6):
        lines.append("    " + " ".join(words[i:i + 6]))
    lines[-1] += " ;"
    return "\n".join(lines)


def main():
    out = ["# The repository load server's metadata: its attributes, its types with",
           "# the attributes the analyses set, and a type relation between every",
           "# pair of its types. Replay on a fresh dictionary:",
           "#   veqrepos <dictionary> < udlmeta.inp",
           "dict_lock ;", "dict_create ;"]
    for a in ATTRS:
        kind = "char(245)[300]" if a in ("bas_fld_pre", "bas_fld_post") else "char(245)"
        out.append(f"attr_put {a} {kind} ;")
    for t in TYPES:
        out.append(f"type_put {t} ;")
    for t in TYPES:
        attrs = list(dict.fromkeys(PER_TYPE.get(t, MAIN)))
        out.append(wrapped(f"tatt_put_all {t} {len(attrs)}", attrs))
    for t in TYPES:
        out.append(wrapped(f"trel_put_all {t} {len(TYPES)}", TYPES))
    out.append("dict_release ;")
    with open("udlmeta.inp", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

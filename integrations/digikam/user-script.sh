# digiKam Batch Queue Manager, tool "User Shell Script": paste the line below
# into the tool's script box. digiKam replaces $INPUT and $OUTPUT with the
# photo's and the output's paths in double quotes and runs the script with
# /bin/bash -c. Choose the tool's output file type (JPEG, PNG, TIFF, ...):
# lumivo-cli writes the format that $OUTPUT's extension names. --overwrite
# lets it write digiKam's working file should digiKam have made it already;
# the photo itself is never replaced.
lumivo-cli --overwrite -o $OUTPUT $INPUT

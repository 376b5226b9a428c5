-- The local structure database (estruc_files.mdb): the record catalogue and the
-- local tables of the structured file tool and the change files. All text columns.

CREATE TABLE files (id INTEGER NOT NULL, orden INTEGER NOT NULL, Caracteres INTEGER NOT NULL, nombrecolumna TEXT);
CREATE TABLE filesP (id INTEGER NOT NULL, orden INTEGER NOT NULL, Caracteres INTEGER NOT NULL, nombrecolumna TEXT);
CREATE TABLE ncm (
    [001] TEXT,
    [002] TEXT,
    [003] TEXT,
    [004] TEXT,
    [005] TEXT,
    [006] TEXT,
    [007] TEXT,
    [008] TEXT,
    [009] TEXT,
    [010] TEXT,
    [011] TEXT,
    [012] TEXT,
    [013] TEXT,
    [014] TEXT,
    [015] TEXT,
    [016] TEXT,
    [017] TEXT,
    [018] TEXT,
    [019] TEXT,
    [020] TEXT,
    [021] TEXT,
    [022] TEXT,
    [023] TEXT,
    [024] TEXT,
    [025] TEXT,
    [026] TEXT,
    [027] TEXT,
    [028] TEXT,
    [029] TEXT,
    [030] TEXT,
    [031] TEXT,
    [032] TEXT,
    [033] TEXT,
    [034] TEXT,
    [035] TEXT,
    [036] TEXT,
    [037] TEXT,
    [038] TEXT,
    [039] TEXT,
    [040] TEXT,
    [041] TEXT,
    [042] TEXT,
    [043] TEXT,
    [044] TEXT,
    [045] TEXT,
    [046] TEXT,
    [047] TEXT,
    [048] TEXT,
    [049] TEXT,
    [050] TEXT,
    [051] TEXT,
    [052] TEXT,
    [053] TEXT,
    [054] TEXT,
    [055] TEXT,
    [056] TEXT,
    [057] TEXT,
    [058] TEXT,
    [059] TEXT,
    [060] TEXT,
    [061] TEXT,
    [062] TEXT,
    [063] TEXT,
    [064] TEXT,
    [065] TEXT,
    [066] TEXT,
    [067] TEXT,
    [068] TEXT,
    [069] TEXT,
    [070] TEXT,
    [071] TEXT,
    [072] TEXT,
    [073] TEXT,
    [074] TEXT,
    [075] TEXT
);
-- The suffix key compares as SQL Server compares texts: trailing
-- spaces do not count, so a SIM kept with its padding meets the same SIM
-- stored shorter.
CREATE TABLE sufidos (SIM TEXT COLLATE RTRIM, SUFIJO TEXT COLLATE RTRIM, NORMA TEXT, DETALLE TEXT);
CREATE TABLE aux (
    [001] TEXT,
    [002] TEXT,
    [003] TEXT,
    [004] TEXT,
    [005] TEXT,
    [006] TEXT,
    [007] TEXT,
    [008] TEXT,
    [009] TEXT,
    [010] TEXT,
    [011] TEXT,
    [012] TEXT,
    [013] TEXT,
    [014] TEXT,
    [015] TEXT,
    [016] TEXT,
    [017] TEXT,
    [018] TEXT,
    [019] TEXT,
    [020] TEXT,
    [021] TEXT,
    [022] TEXT,
    [023] TEXT,
    [024] TEXT,
    [025] TEXT,
    [026] TEXT,
    [027] TEXT,
    [028] TEXT,
    [029] TEXT,
    [030] TEXT,
    [031] TEXT,
    [032] TEXT,
    [033] TEXT,
    [034] TEXT,
    [035] TEXT,
    [036] TEXT,
    [037] TEXT,
    [038] TEXT,
    [039] TEXT,
    [040] TEXT,
    [041] TEXT,
    [042] TEXT,
    [043] TEXT,
    [044] TEXT,
    [045] TEXT,
    [046] TEXT,
    [047] TEXT,
    [048] TEXT,
    [049] TEXT,
    [050] TEXT,
    [051] TEXT,
    [052] TEXT,
    [053] TEXT,
    [054] TEXT,
    [055] TEXT,
    [056] TEXT,
    [057] TEXT,
    [058] TEXT,
    [059] TEXT,
    [060] TEXT,
    [061] TEXT,
    [062] TEXT,
    [063] TEXT,
    [064] TEXT,
    [065] TEXT,
    [066] TEXT,
    [067] TEXT,
    [068] TEXT,
    [069] TEXT,
    [070] TEXT,
    [071] TEXT,
    [072] TEXT,
    [073] TEXT,
    [074] TEXT,
    [075] TEXT
);
CREATE INDEX [001] ON aux ([001]);
CREATE INDEX [002] ON aux ([002]);
CREATE INDEX [003] ON aux ([003]);
CREATE TABLE sufidos_aux (SIM TEXT COLLATE RTRIM, SUFIJO TEXT COLLATE RTRIM, NORMA TEXT, DETALLE TEXT);
CREATE INDEX sufijos ON sufidos_aux (SIM, SUFIJO);

-- Record 1: the nomenclature line, 83 fields, 587 characters.
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 1, 10, 'CODIGO');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 2, 3, 'SUFIJO');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 3, 1, 'DIGITO_VERIFICADOR');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 4, 250, 'DESCRIPCION');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 5, 5, 'CAMPO_005');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 6, 5, 'CAMPO_006');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 7, 5, 'CAMPO_007');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 8, 5, 'CAMPO_008');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 9, 5, 'CAMPO_009');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 10, 5, 'CAMPO_010');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 11, 5, 'CAMPO_011');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 12, 2, 'UNIDAD_ESTADISTICA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 13, 5, 'CAMPO_013');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 14, 5, 'CAMPO_014');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 15, 5, 'DERECHO_IMPORTACION_INTRAZONA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 16, 5, 'DERECHO_IMPORTACION_EXTRAZONA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 17, 5, 'CAMPO_017');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 18, 5, 'CAMPO_018');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 19, 5, 'CAMPO_019');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 20, 3, 'UNIDAD_DERECHO_ESPECIFICO');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 21, 5, 'TASA_ESTADISTICA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 22, 5, 'CAMPO_022');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 23, 5, 'CAMPO_023');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 24, 5, 'CAMPO_024');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 25, 5, 'CAMPO_025');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 26, 5, 'CAMPO_026');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 27, 5, 'CAMPO_027');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 28, 5, 'CAMPO_028');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 29, 5, 'CAMPO_029');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 30, 5, 'CAMPO_030');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 31, 5, 'CAMPO_031');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 32, 5, 'CAMPO_032');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 33, 5, 'CAMPO_033');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 34, 5, 'CAMPO_034');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 35, 5, 'CAMPO_035');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 36, 5, 'CAMPO_036');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 37, 5, 'CAMPO_037');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 38, 5, 'CAMPO_038');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 39, 5, 'CAMPO_039');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 40, 1, 'MARCA_CHAS_CAPE_ORIGEN');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 41, 1, 'MARCA_IMPUESTO_INTERNO');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 42, 5, 'CAMPO_042');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 43, 5, 'CAMPO_043');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 44, 5, 'CAMPO_044');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 45, 5, 'CAMPO_045');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 46, 5, 'CAMPO_046');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 47, 5, 'CAMPO_047');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 48, 5, 'CAMPO_048');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 49, 1, 'CODIGO_IVA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 50, 5, 'CAMPO_050');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 51, 5, 'CAMPO_051');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 52, 5, 'CAMPO_052');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 53, 5, 'CAMPO_053');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 54, 5, 'CAMPO_054');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 55, 5, 'CAMPO_055');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 56, 5, 'CAMPO_056');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 57, 5, 'CAMPO_057');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 58, 5, 'CAMPO_058');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 59, 5, 'CAMPO_059');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 60, 5, 'CAMPO_060');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 61, 5, 'CAMPO_061');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 62, 5, 'CAMPO_062');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 63, 5, 'CAMPO_063');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 64, 10, 'FECHA_VIGENCIA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 65, 5, 'CAMPO_065');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 66, 5, 'CAMPO_066');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 67, 5, 'CAMPO_067');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 68, 5, 'CAMPO_068');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 69, 1, 'MARCA_069');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 70, 1, 'MARCA_070');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 71, 1, 'MARCA_071');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 72, 1, 'MARCA_072');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 73, 1, 'MARCA_073');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 74, 1, 'MARCA_074');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 75, 1, 'MARCA_075');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 76, 1, 'MARCA_076');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 77, 1, 'MARCA_077');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 78, 1, 'MARCA_078');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 79, 1, 'MARCA_079');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 80, 1, 'MARCA_080');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 81, 1, 'MARCA_081');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 82, 1, 'MARCA_082');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (1, 83, 1, 'MARCA_083');

-- Record 2: the suffix line.
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (2, 1, 14, 'SIM');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (2, 2, 4, 'SUFIJO');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (2, 3, 13, 'NORMA');
INSERT INTO files (id, orden, Caracteres, nombrecolumna) VALUES (2, 4, 135, 'DETALLE');

-- The alternative catalogue of record 1.
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 1, 10, 'CODIGO');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 2, 3, 'SUFIJO');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 3, 1, 'DIGITO_VERIFICADOR');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 4, 250, 'DESCRIPCION');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 5, 5, 'CAMPO_005');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 6, 5, 'CAMPO_006');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 7, 5, 'CAMPO_007');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 8, 5, 'CAMPO_008');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 9, 5, 'CAMPO_009');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 10, 5, 'CAMPO_010');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 11, 5, 'CAMPO_011');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 12, 2, 'UNIDAD_ESTADISTICA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 13, 5, 'CAMPO_013');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 14, 5, 'CAMPO_014');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 15, 5, 'DERECHO_IMPORTACION_INTRAZONA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 16, 5, 'DERECHO_IMPORTACION_EXTRAZONA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 17, 5, 'CAMPO_017');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 18, 5, 'CAMPO_018');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 19, 5, 'CAMPO_019');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 20, 3, 'UNIDAD_DERECHO_ESPECIFICO');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 21, 5, 'TASA_ESTADISTICA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 22, 5, 'CAMPO_022');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 23, 5, 'CAMPO_023');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 24, 5, 'CAMPO_024');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 25, 5, 'CAMPO_025');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 26, 5, 'CAMPO_026');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 27, 5, 'CAMPO_027');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 28, 5, 'CAMPO_028');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 29, 5, 'CAMPO_029');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 30, 5, 'CAMPO_030');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 31, 5, 'CAMPO_031');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 32, 5, 'CAMPO_032');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 33, 5, 'CAMPO_033');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 34, 5, 'CAMPO_034');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 35, 5, 'CAMPO_035');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 36, 5, 'CAMPO_036');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 37, 5, 'CAMPO_037');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 38, 5, 'CAMPO_038');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 39, 5, 'CAMPO_039');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 40, 1, 'MARCA_CHAS_CAPE_ORIGEN');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 41, 1, 'MARCA_IMPUESTO_INTERNO');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 42, 5, 'CAMPO_042');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 43, 5, 'CAMPO_043');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 44, 5, 'CAMPO_044');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 45, 5, 'CAMPO_045');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 46, 5, 'CAMPO_046');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 47, 5, 'CAMPO_047');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 48, 5, 'CAMPO_048');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 49, 1, 'CODIGO_IVA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 50, 5, 'CAMPO_050');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 51, 5, 'CAMPO_051');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 52, 5, 'CAMPO_052');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 53, 5, 'CAMPO_053');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 54, 5, 'CAMPO_054');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 55, 5, 'CAMPO_055');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 56, 5, 'CAMPO_056');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 57, 5, 'CAMPO_057');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 58, 5, 'CAMPO_058');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 59, 5, 'CAMPO_059');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 60, 5, 'CAMPO_060');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 61, 5, 'CAMPO_061');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 62, 5, 'CAMPO_062');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 63, 5, 'CAMPO_063');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 64, 10, 'FECHA_VIGENCIA');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 65, 5, 'CAMPO_065');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 66, 5, 'CAMPO_066');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 67, 5, 'CAMPO_067');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 68, 5, 'CAMPO_068');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 69, 1, 'MARCA_069');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 70, 1, 'MARCA_070');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 71, 1, 'MARCA_071');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 72, 1, 'MARCA_072');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 73, 1, 'MARCA_073');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 74, 1, 'MARCA_074');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 75, 1, 'MARCA_075');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 76, 1, 'MARCA_076');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 77, 1, 'MARCA_077');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 78, 1, 'MARCA_078');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 79, 1, 'MARCA_079');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 80, 1, 'MARCA_080');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 81, 1, 'MARCA_081');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 82, 1, 'MARCA_082');
INSERT INTO filesP (id, orden, Caracteres, nombrecolumna) VALUES (1, 83, 1, 'MARCA_083');
